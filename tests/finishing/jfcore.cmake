# The job-finishing core's library (finishing/core): the decision over the model's descriptor with
# its helpers, and its services (hash tables, streams, action lists, the pool's resizing).
set(VELQ_JFCORE_TEST_DIR "${CMAKE_CURRENT_LIST_DIR}/core")
velq_test(finishing_decision LABEL finishing
  SOURCES ${VELQ_JFCORE_TEST_DIR}/decision_test.cpp ${VELQ_JFCORE_TEST_DIR}/check_test.cpp
          ${VELQ_JFCORE_TEST_DIR}/descriptor_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_jfcore velq_pscore velq_model)
velq_test(finishing_pool_resize LABEL finishing
  SOURCES ${VELQ_JFCORE_TEST_DIR}/pool_resize_test.cpp ${VELQ_JFCORE_TEST_DIR}/pool_highwater_test.cpp LIBS velq_corepool)
velq_test(finishing_services LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/services_test.cpp LIBS velq_jfcore)
velq_test(finishing_alloc_failure LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/alloc_failure_test.cpp LIBS velq_jfcore)
velq_test(finishing_actions LABEL finishing
  SOURCES ${VELQ_JFCORE_TEST_DIR}/actions_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_jfcore velq_pscore)
velq_test(finishing_path_encoder LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/path_encoder_test.cpp LIBS velq_jfcore)
velq_test(finishing_row_coder LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/row_coder_test.cpp ${VELQ_JFCORE_TEST_DIR}/bitmap_encoder_test.cpp LIBS velq_jfcore)
velq_test(finishing_text_run LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/text_run_test.cpp LIBS velq_jfcore)
velq_test(finishing_font_keys LABEL finishing SOURCES ${VELQ_JFCORE_TEST_DIR}/font_keys_test.cpp LIBS velq_jfcore)
