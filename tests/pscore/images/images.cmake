# Images and blits through the real core module and language library on the small paper, under
# Ghostscript.
velq_test(pscore_image_pixels LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_roundtrip_test.cpp ${CMAKE_CURRENT_LIST_DIR}/image_blit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/image_fixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fixtures/document_jobs_fixture.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)
add_dependencies(pscore_image_pixels Velq2t5 Velq2t1)
