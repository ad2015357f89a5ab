# The DEVMODE life cycle: the default for each model and locale, the merge, the conversions, the
# model rules, validity and repair, and the corruptor run over validation and merge.
foreach(suite lifecycle_default lifecycle_merge lifecycle_convert devmode_validate devmode_corruptor)
  velq_test(model_${suite}_test LABEL model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${suite}_test.cpp ${PROJECT_SOURCE_DIR}/pscore/actions/evaluator.cpp LIBS velq_model)
  add_dependencies(model_${suite}_test model_paper_names)
endforeach()
