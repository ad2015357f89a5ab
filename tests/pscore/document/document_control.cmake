# Document and page control of the PostScript core with the family-A action lists: the job
# identity forms and the document title, the write callback of the graphics DLL that the lists
# call, the lists as data, the structure checker, and whole jobs through the real core module and
# language library.
velq_test(pscore_job_identity LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/job_identity_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)

velq_test(pscore_model_write_callback LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_write_callback_test.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)

velq_test(pscore_action_lists_a LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/action_lists_a_test.cpp LIBS velq_model)

velq_test(pscore_dsc_checker LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsc_checker_test.cpp)

# Whole jobs: the real core module and language library of family A, loaded by file name.
velq_test(pscore_document_jobs LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_jobs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/document_settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/document_output_test.cpp ${CMAKE_CURRENT_LIST_DIR}/document_hostile_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fixtures/document_jobs_fixture.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)

# The procset download, in a core of the test program with the core's resources as a data module.
velq_test(pscore_psresource LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/psresource_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_psresource pscore_resource_module Velq2t1)
velq_test(pscore_page_control LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_control_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_page_control pscore_resource_module Velq2t1)
