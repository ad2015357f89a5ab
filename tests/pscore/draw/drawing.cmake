# The drawing writers of the core on the stream, in a core of the test program with the core's
# resources as a data module.
velq_test(pscore_drawing_stream LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_stream_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_drawing_stream pscore_resource_module)
