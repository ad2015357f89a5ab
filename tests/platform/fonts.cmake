# Fonts: the TrueType reader and IFIMETRICS against FreeType, font and string objects, and the
# GDI client's font registry (over a fonts root of its own, with a child program that asks another
# process's registry).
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
          LIBS Freetype::Freetype)
add_dependencies(platform_font_registry font_probe)
target_compile_definitions(platform_font_registry PRIVATE VELQ_FONT_PROBE="$<TARGET_FILE:font_probe>")

# The fuzz target over the reader and the IFIMETRICS builder: built with clang's libFuzzer in the
# sanitizer build when clang can link a fuzzer, and run for 60 seconds as a test.
if(VELQ_SANITIZE)
  velq_libfuzzer_links(fuzz_probe_ok)
  if(fuzz_probe_ok)
    set(src "${PROJECT_SOURCE_DIR}/platform/engine")
    set(fuzz_sources "${CMAKE_CURRENT_LIST_DIR}/fuzz/font_fuzz.cpp" "${src}/truetype_sfnt.cpp"
                     "${src}/truetype_tables.cpp" "${src}/truetype_name.cpp" "${src}/truetype_cmap.cpp"
                     "${src}/ifimetrics_build.cpp")
    file(GLOB fuzz_headers "${src}/internal/truetype*.h" "${src}/internal/ifimetrics_build.h" "${src}/font_objects.h")
    set(fuzzer "${CMAKE_BINARY_DIR}/bin/font_fuzz")
    add_custom_command(OUTPUT "${fuzzer}"
                       COMMAND ${VELQ_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
                               -fno-sanitize-recover=undefined -I "${PROJECT_SOURCE_DIR}" ${fuzz_sources} -o "${fuzzer}"
                       DEPENDS ${fuzz_sources} ${fuzz_headers}
                       COMMENT "Building the font fuzz target with clang")
    add_custom_target(font_fuzz ALL DEPENDS "${fuzzer}")
    add_test(NAME platform_font_fuzz
             COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/fuzz/run_font_fuzz.sh" "${fuzzer}"
                     "${CMAKE_BINARY_DIR}/fuzz/font" 60
                     /usr/share/fonts/truetype/noto/NotoMono-Regular.ttf
                     /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
                     /usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf
                     /usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf)
    set_tests_properties(platform_font_fuzz PROPERTIES LABELS "platform" TIMEOUT 300)
  else()
    message(STATUS "clang's libFuzzer is not available: the font fuzz target is not built")
  endif()
endif()
