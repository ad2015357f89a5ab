# The core's escapes on PDEVs of the test program's core (the core's resources and the language
# library as data modules), on the stream and under Ghostscript.
velq_test(pscore_escapes LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/escape_table_test.cpp ${CMAKE_CURRENT_LIST_DIR}/escape_jobs_test.cpp
          ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_escapes pscore_resource_module Velq2t1)
