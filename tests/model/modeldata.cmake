# The model data and their accessors; the paper-source map runs the rendering side's evaluator,
# compiled in (the model layer links none).
velq_test(model_data_test LABEL model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modeldata_test.cpp ${PROJECT_SOURCE_DIR}/pscore/actions/evaluator.cpp LIBS velq_model)
velq_test(model_psl2_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/psl2_test.cpp LIBS velq_model)
