# Action lists: the interpreter, the built-in snippets, the snapshot stack and the page layout, on
# synthetic lists, with a module of test PostScript resources.
velq_module(pscore_action_resources FILE PSACTIONRES.DLL FAMILY TEST
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources/action_test_module.cpp)
velq_resources(pscore_action_resources SCRIPT ${CMAKE_CURRENT_LIST_DIR}/resources/action_test.rc)

velq_test(pscore_action_list LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/action_list_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_action_list pscore_action_resources)
velq_module(pscore_bad_resources FILE PSBADRES.DLL FAMILY TEST
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources/action_test_module.cpp)
velq_resources(pscore_bad_resources SCRIPT ${CMAKE_CURRENT_LIST_DIR}/resources/bad_format.rc)

velq_test(pscore_snippets LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snippets_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_snippets pscore_action_resources pscore_bad_resources)
velq_test(pscore_snapshot LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_snapshot pscore_action_resources)
velq_test(pscore_layout_page LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_page_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_layout_page pscore_action_resources Velq2t5)
