# The rendering side's condition evaluator.
if(TARGET velq_pscore)
  velq_test(pscore_evaluator_test LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluator_test.cpp LIBS velq_pscore velq_model)
else()
  velq_test(pscore_evaluator_test LABEL pscore
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluator_test.cpp ${PROJECT_SOURCE_DIR}/pscore/actions/evaluator.cpp LIBS velq_model)
endif()
