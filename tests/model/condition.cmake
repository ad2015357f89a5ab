# Condition programs: the builder, the family-A programs evaluated, and the model-data lint.
velq_test(model_condition_test LABEL model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/condition_test.cpp ${PROJECT_SOURCE_DIR}/pscore/actions/evaluator.cpp LIBS velq_model)
velq_test(model_lint_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/lint_test.cpp LIBS velq_model)
