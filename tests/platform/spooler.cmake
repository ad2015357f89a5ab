# The spooler: printers, printer data, jobs and the printer event, with a test printer interface DLL.
velq_module(spoolmod_event_ui FILE SpoolEventUi.DLL FAMILY TEST
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/spoolmods/event_ui.cpp EXPORTS DrvPrinterEvent)

velq_test(platform_spooler LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/spooler_test.cpp ${CMAKE_CURRENT_LIST_DIR}/printerdata_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/writeprinter_test.cpp ${CMAKE_CURRENT_LIST_DIR}/joblist_test.cpp)
add_dependencies(platform_spooler spoolmod_event_ui)
