# The drawing writers of the core on the stream, in a core of the test program with the core's
# resources as a data module.
velq_test(pscore_drawing_stream LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_stream_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_drawing_stream pscore_resource_module)

# Drawing through the real core module and language library on the small paper, under Ghostscript.
velq_test(pscore_drawing_pixels LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_pixels_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../fixtures/document_jobs_fixture.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)
add_dependencies(pscore_drawing_pixels Velq2t5 Velq2t1)

# The path writer on scripted path records that the engine never makes.
velq_test(pscore_path_records LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_records_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore ${CMAKE_DL_LIBS})
