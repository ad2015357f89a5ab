# Resource lookups: a test module carrying resources of every kind the compiler makes, read
# through code and data loads, and damaged copies of it.
set(VELQ_RES_DIR "${CMAKE_CURRENT_LIST_DIR}/resources")
velq_module(res_test_module FILE VelqResTest.DLL FAMILY TEST
            SOURCES ${VELQ_RES_DIR}/res_module.cpp EXPORTS DllInitialize ResTestAttachCount)
velq_resources(res_test_module SCRIPT ${VELQ_RES_DIR}/res_test.rc
               ALLOW ${VELQ_RES_DIR}/res_test.allow IDS_HEADER restest_ids.h)

velq_test(platform_resource LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_test.cpp)
get_property(velq_res_ids_dir TARGET res_test_module PROPERTY VELQ_RESOURCE_INCLUDE_DIR)
target_include_directories(platform_resource PRIVATE "${velq_res_ids_dir}")
add_dependencies(platform_resource res_test_module)

velq_test(platform_resource_corrupt LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/resource_corrupt_test.cpp)
add_dependencies(platform_resource_corrupt res_test_module)
