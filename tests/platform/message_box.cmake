# Message boxes of the headless desktop: recorded, answered by the test's handlers, never waited on.
velq_test(platform_message_box LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp)
