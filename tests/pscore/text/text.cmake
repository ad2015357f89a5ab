# The core's device fonts, font queries, font management and font names.
velq_test(pscore_font_names LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_names_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)

# The test font library: records from the URW AFMs, written at build time and compiled into the
# resources of a data-only module.
add_executable(make_font_library ${CMAKE_CURRENT_LIST_DIR}/fontlib/make_font_library.cpp)
target_link_libraries(make_font_library PRIVATE velq_testsupport)
velq_warnings(make_font_library)
set(VELQ_FONTLIB_DIR "${CMAKE_CURRENT_BINARY_DIR}/fontlib")
add_custom_command(OUTPUT "${VELQ_FONTLIB_DIR}/fontlib.rc"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELQ_FONTLIB_DIR}"
  COMMAND make_font_library "${VELQ_FONTLIB_DIR}"
  DEPENDS make_font_library
  COMMENT "Writing the test font library's records")
velq_module(test_fontlib FILE VelqFontLib.DLL FAMILY TEST
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/fontlib/font_library.cpp)
velq_resources(test_fontlib SCRIPT "${VELQ_FONTLIB_DIR}/fontlib.rc")

velq_test(pscore_device_fonts LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_fonts_test.cpp ${CMAKE_CURRENT_LIST_DIR}/font_queries_test.cpp
          ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_device_fonts test_fontlib)

# Text through the real core module and language library on the small paper, under Ghostscript.
velq_test(pscore_text_render LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_render_test.cpp ${CMAKE_CURRENT_LIST_DIR}/type1_font_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/type42_font_test.cpp ${CMAKE_CURRENT_LIST_DIR}/face_download_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/font_descriptor_test.cpp ${CMAKE_CURRENT_LIST_DIR}/crafted_font_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../fixtures/document_jobs_fixture.cpp
          ${PROJECT_SOURCE_DIR}/graphics/model_write_callback.cpp
  LIBS velq_model)
add_dependencies(pscore_text_render Velq2t5 Velq2t1 test_fontlib)

# Text on the stream, in a core of the test program with the core's resources as a data module.
velq_test(pscore_text_stream LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_stream_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_text_stream test_fontlib pscore_resource_module)

# The TrueType parse of Type 42 fonts, on font files and files made by the test TrueType writer.
velq_test(pscore_truetype_parse LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/truetype_parse_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)

# A Type 42 header with the core pool held to a little room: a test program of its own, as it
# takes every region the pool may reserve.
velq_test(pscore_type42_pool LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/type42_pool_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
