# The module loader: test modules and the loader's test program.
set(VELQ_MOD_SRC "${CMAKE_CURRENT_LIST_DIR}/modules")

velq_module(mod_counted FILE ModCounted.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_counted.cpp EXPORTS DllInitialize ModCountedValue)
velq_module(mod_registered FILE ModRegistered.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_registered.cpp EXPORTS ModRegisteredValue)
velq_module(mod_loader FILE ModLoader.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_loader.cpp EXPORTS ModLoaderLoad ModLoaderLoadA ModLoaderLoadEx)
velq_module(mod_sibling FILE ModSibling.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_sibling.cpp EXPORTS ModSiblingWhere)
velq_module(mod_detach_free FILE ModDetachFree.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_detach_free.cpp EXPORTS DllInitialize)
velq_module(mod_fail_attach FILE ModFailAttach.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_fail_attach.cpp EXPORTS DllInitialize)
velq_module(mod_program FILE ModProgram.EXE FAMILY TEST SOURCES ${VELQ_MOD_SRC}/mod_program.cpp)

# A loader and a sibling of the same name in a subfolder: bare names resolve next to the module
# that loads them.
velq_module(mod_nested_loader FILE NestLoader.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_loader.cpp EXPORTS ModLoaderLoad ModLoaderLoadA ModLoaderLoadEx)
velq_module(mod_nested_sibling FILE ModSibling.DLL FAMILY TEST
            SOURCES ${VELQ_MOD_SRC}/mod_sibling.cpp EXPORTS ModSiblingWhere)
target_compile_definitions(mod_nested_sibling PRIVATE SIBLING_WHERE="nested")
set_target_properties(mod_nested_loader mod_nested_sibling PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY "${VELQ_TEST_MODULE_DIR}/Nested")

velq_test(platform_module LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_test.cpp ${CMAKE_CURRENT_LIST_DIR}/module_builtin_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/module_corrupt_test.cpp
          LIBS ${CMAKE_DL_LIBS})
# The damaged-module cases cut and corrupt a copy of the language library.
add_dependencies(platform_module Velq2t1 mod_counted mod_registered mod_loader mod_sibling mod_detach_free
                 mod_fail_attach mod_program mod_nested_loader mod_nested_sibling)
