velq_test(pscore_option_access LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/option_access_test.cpp LIBS velq_pscore)
velq_test(pscore_model_readers LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_readers_test.cpp LIBS velq_pscore)
