# The spool plug-in road: a test driver folder holding the family-A core and language library with
# the test plug-ins beside them (the core loads a plug-in from its own folder), and whole jobs,
# resets during a document and hostile plug-in values through that core.
set(VELQ_SPL_DRIVER_DIR "${CMAKE_BINARY_DIR}/testdrivers/spl")
set(VELQ_SPL_SOURCE "${CMAKE_CURRENT_LIST_DIR}/spl_test_plugin.cpp")
set(VELQ_SPL_EXPORTS DrvSplAbort DrvSplClose DrvSplEndDoc DrvSplEndPage DrvSplStartDoc DrvSplStartPage)

velq_module(pscore_spl_plugin FILE VelqSplTest.DLL FAMILY TEST SOURCES ${VELQ_SPL_SOURCE}
            EXPORTS ${VELQ_SPL_EXPORTS} DrvSplWritePrinter)
velq_module(pscore_spl_nowrite FILE VelqSplNoWrite.DLL FAMILY TEST SOURCES ${VELQ_SPL_SOURCE}
            EXPORTS ${VELQ_SPL_EXPORTS})
velq_module(pscore_spl_zerojob FILE VelqSplZeroJob.DLL FAMILY TEST SOURCES ${VELQ_SPL_SOURCE}
            EXPORTS ${VELQ_SPL_EXPORTS} DrvSplWritePrinter)
target_compile_definitions(pscore_spl_zerojob PRIVATE VELQ_SPL_ZERO_JOB)
set_target_properties(pscore_spl_plugin pscore_spl_nowrite pscore_spl_zerojob PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY "${VELQ_SPL_DRIVER_DIR}")

add_custom_target(pscore_spl_driver_dir
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELQ_SPL_DRIVER_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Velq2t5> $<TARGET_FILE:Velq2t1> "${VELQ_SPL_DRIVER_DIR}"
  VERBATIM)
add_dependencies(pscore_spl_driver_dir Velq2t5 Velq2t1 pscore_spl_plugin pscore_spl_nowrite pscore_spl_zerojob)

velq_test(pscore_spl_plugin_jobs LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spl_plugin_test.cpp ${CMAKE_CURRENT_LIST_DIR}/reset_jobs_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/spl_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fixtures/document_jobs_fixture.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)
target_compile_definitions(pscore_spl_plugin_jobs PRIVATE VELQ_CORE_DIR="${VELQ_SPL_DRIVER_DIR}")
add_dependencies(pscore_spl_plugin_jobs pscore_spl_driver_dir)
