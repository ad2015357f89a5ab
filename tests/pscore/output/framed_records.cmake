velq_test(pscore_framed_records LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/framed_records_test.cpp LIBS velq_pscore)
