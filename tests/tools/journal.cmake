# velq-journal, run as a program by its test.
velq_test(tools_journal LABEL tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/journal_tool_test.cpp LIBS PNG::PNG)
add_dependencies(tools_journal velq-journal)
