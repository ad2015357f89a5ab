# The encoders of the filter stack and whole-job compression, against independent decoders.
set(VELQ_FILTER_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/../fixtures/filter_support.cpp)
velq_test(pscore_filter_format LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_format_test.cpp ${VELQ_FILTER_SUPPORT} LIBS velq_pscore)
velq_test(pscore_filter_roundtrip LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_roundtrip_test.cpp ${VELQ_FILTER_SUPPORT} LIBS velq_pscore)
velq_test(pscore_filter_failure LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_failure_test.cpp ${VELQ_FILTER_SUPPORT} LIBS velq_pscore)
velq_test(pscore_filter_alloc LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_alloc_test.cpp ${VELQ_FILTER_SUPPORT} LIBS velq_pscore)
velq_test(pscore_filter_whole_job LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_whole_job_test.cpp ${VELQ_FILTER_SUPPORT} LIBS velq_pscore)
