# velq-spool, run as a program by its test.
velq_test(tools_spooladm LABEL tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/spooladm_test.cpp)
add_dependencies(tools_spooladm velq-spool spoolmod_event_ui)
