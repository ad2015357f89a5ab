# The paper-size engine, with a test module that carries the paper and paper-source names of the
# language resources.
velq_module(model_paper_names FILE VelqPaperNames.DLL FAMILY TEST
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources/paper_names_module.cpp EXPORTS PaperNamesModuleVersion)
velq_resources(model_paper_names SCRIPT ${CMAKE_CURRENT_LIST_DIR}/resources/paper_names.rc)

velq_test(model_papersize_test LABEL model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/papersize_test.cpp ${PROJECT_SOURCE_DIR}/pscore/actions/evaluator.cpp LIBS velq_model)
add_dependencies(model_papersize_test model_paper_names)
