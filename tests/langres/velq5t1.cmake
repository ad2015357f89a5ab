# Velq5t1.DLL, the family-B language library: the module and page suites of family A run on it,
# and its differences from family A are checked against tables of their own.
velq_test(langres_velq5t1_module LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_module_test.cpp)
target_compile_definitions(langres_velq5t1_module PRIVATE VELQ_LANGRES_LIBRARY="${VELQ_DRIVER_DIR_B}/Velq5t1.DLL")
add_dependencies(langres_velq5t1_module Velq5t1)

velq_test(langres_velq5t1_ps_pages LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/ps_pages_test.cpp)
target_compile_definitions(langres_velq5t1_ps_pages PRIVATE VELQ_LANGRES_LIBRARY="${VELQ_DRIVER_DIR_B}/Velq5t1.DLL")
add_dependencies(langres_velq5t1_ps_pages Velq5t1 pscore_resource_module)

# The templates against family A's list and family B's deltas.
velq_test(langres_velq5t1_templates LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq5t1_templates_test.cpp)
add_dependencies(langres_velq5t1_templates Velq2t1 Velq5t1)

# The strings against family A's list and family B's own three; the version block; both
# libraries in one process.
velq_test(langres_velq5t1_strings LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq5t1_strings_test.cpp)
add_dependencies(langres_velq5t1_strings Velq2t1 Velq5t1)

velq_test(langres_velq5t1_version LABEL langres SOURCES ${CMAKE_CURRENT_LIST_DIR}/velq5t1_version_test.cpp)
add_dependencies(langres_velq5t1_version Velq2t1 Velq5t1)
