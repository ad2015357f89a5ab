velq_test(pscore_writer LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer_test.cpp LIBS velq_pscore)
velq_test(pscore_writer_ghostscript LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/writer_ghostscript_test.cpp LIBS velq_pscore)
