velq_test(pscore_core_pool LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_pool_test.cpp LIBS velq_corepool)
