velq_test(pscore_spool_output LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/spool_output_test.cpp LIBS velq_pscore)
