velq_test(platform_base LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/base_test.cpp)
