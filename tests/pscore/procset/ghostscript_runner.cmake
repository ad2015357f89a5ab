velq_test(pscore_ghostscript_runner LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/ghostscript_runner_test.cpp)
