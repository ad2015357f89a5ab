# The headless desktop: classes, windows, queues and the stock images.
velq_test(platform_windowing LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/windowing_test.cpp)
