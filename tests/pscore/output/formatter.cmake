velq_test(pscore_formatter LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/formatter_test.cpp LIBS velq_pscore)
