# The printer interface DLL: its code over a driver folder of test modules, and the module itself
# on printers of a spool root, with the recording graphics DLL and through the print command.
set(VELQ_PUI_MOD_SRC "${CMAKE_CURRENT_LIST_DIR}/modules")

velq_module(puimod_test_core FILE PuiTestCore.DLL FAMILY TEST
            SOURCES ${VELQ_PUI_MOD_SRC}/test_ui_core.cpp EXPORTS GetUIFuncTable TestUiCoreLog)
velq_module(puimod_test_addon FILE PuiTestAddOn.DLL FAMILY TEST
            SOURCES ${VELQ_PUI_MOD_SRC}/test_ui_addon.cpp EXPORTS GetFuncTable TestAddOnLog)

velq_test(printui_dll LABEL printui
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/mcb_ui_test.cpp
          LIBS velq_printui)
add_dependencies(printui_dll Velq2t4 Velq2t1 puimod_test_core puimod_test_addon gdimod_trace_driver)

velq_test(printui_events LABEL printui
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
          LIBS velq_printui velq_model)
add_dependencies(printui_events Velq2t4 Velq2t1 puimod_test_core puimod_test_addon gdimod_trace_driver)

velq_test(printui_print_command LABEL printui
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_command_test.cpp)
add_dependencies(printui_print_command velq-spool velq-print Velq2t Velq2t4 Velq2t5 Velq2t1)

velq_test(printui_handoff LABEL printui
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/handoff_test.cpp
          LIBS velq_printui velq_graphics velq_print velq_player)
add_dependencies(printui_handoff Velq2t4 Velq2t Velq2t1 Velq2t5 Velq2tJ Velq2tQ)
