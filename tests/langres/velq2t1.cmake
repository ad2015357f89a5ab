# Velq2t1.DLL: the module (no imports, its entry, its resources through every kind of load) and
# its PostScript resources under Ghostscript, run after the core's procset.
velq_test(langres_velq2t1_module LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_module_test.cpp)
target_compile_definitions(langres_velq2t1_module PRIVATE VELQ_LANGRES_LIBRARY="${VELQ_DRIVER_DIR_A}/Velq2t1.DLL")
add_dependencies(langres_velq2t1_module Velq2t1)

velq_test(langres_ps_pages LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/ps_pages_test.cpp)
target_compile_definitions(langres_ps_pages PRIVATE VELQ_LANGRES_LIBRARY="${VELQ_DRIVER_DIR_A}/Velq2t1.DLL")
add_dependencies(langres_ps_pages Velq2t1 pscore_resource_module)

# The strings against a table of the library's string list.
velq_test(langres_velq2t1_strings LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq2t1_strings_test.cpp)
add_dependencies(langres_velq2t1_strings Velq2t1)

# The dialog templates against the template list, and what holds across them.
velq_test(langres_velq2t1_templates LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq2t1_templates_test.cpp)
add_dependencies(langres_velq2t1_templates Velq2t1)

# The version block, read from the file.
velq_test(langres_velq2t1_version LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq2t1_version_test.cpp)
add_dependencies(langres_velq2t1_version Velq2t1)
