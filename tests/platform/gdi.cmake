# The GDI client's printer DCs: a recording graphics DLL and a recording printer interface DLL.
set(VELQ_GDI_MOD_SRC "${CMAKE_CURRENT_LIST_DIR}/gdimods")

velq_module(gdimod_trace_driver FILE GdiTraceDrv.DLL FAMILY TEST
            SOURCES ${VELQ_GDI_MOD_SRC}/trace_driver.cpp ${VELQ_GDI_MOD_SRC}/trace_draw.cpp
                    ${VELQ_GDI_MOD_SRC}/trace_fonts.cpp ${PROJECT_SOURCE_DIR}/tests/support/device_font_writer.cpp
            EXPORTS DrvEnableDriver)
velq_module(gdimod_trace_ui FILE GdiTraceUi.DLL FAMILY TEST
            SOURCES ${VELQ_GDI_MOD_SRC}/trace_ui.cpp EXPORTS DrvDocumentEvent)

velq_test(platform_gdi_printing LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_dc_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_job_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_escape_test.cpp)
add_dependencies(platform_gdi_printing gdimod_trace_driver gdimod_trace_ui)

velq_test(platform_gdi_drawing LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_state_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_draw_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_hatch_test.cpp)
add_dependencies(platform_gdi_drawing gdimod_trace_driver)

velq_test(platform_gdi_bitmaps LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_bitmap_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_blit_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_scene_test.cpp)
add_dependencies(platform_gdi_bitmaps gdimod_trace_driver gdimod_trace_ui)

velq_test(platform_gdi_text LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_text_test.cpp ${CMAKE_CURRENT_LIST_DIR}/gdi_font_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_memory_text_test.cpp
          LIBS Freetype::Freetype ENV "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
add_dependencies(platform_gdi_text gdimod_trace_driver gdimod_trace_ui)

velq_test(platform_gdi_raster_text LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_raster_text_test.cpp
          LIBS Freetype::Freetype)
