# Fonts: the TrueType reader and IFIMETRICS against FreeType, font and string objects, and the
# GDI client's font registry (with a child program that asks another process's registry).
set(VELQ_FONT_ENV "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")

velq_test(platform_font_metrics LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_metrics_test.cpp
          LIBS Freetype::Freetype ENV ${VELQ_FONT_ENV})
velq_test(platform_font_objects LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_glyphs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/font_strings_test.cpp
          LIBS Freetype::Freetype ENV ${VELQ_FONT_ENV})

add_executable(font_probe ${CMAKE_CURRENT_LIST_DIR}/fontmods/font_probe.cpp)
velq_warnings(font_probe)
target_link_libraries(font_probe PRIVATE platform)
velq_test(platform_font_registry LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_registry_test.cpp
          LIBS Freetype::Freetype ENV ${VELQ_FONT_ENV})
add_dependencies(platform_font_registry font_probe)
target_compile_definitions(platform_font_registry PRIVATE VELQ_FONT_PROBE="$<TARGET_FILE:font_probe>")
