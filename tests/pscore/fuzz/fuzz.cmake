# The fuzz target over the download road's TrueType parse and glyph walk: built with clang's
# libFuzzer in the sanitizer build when clang can link a fuzzer, seeded with the crafted fonts of
# the test TrueType writer, and run for 60 seconds as a test.
if(VELQ_SANITIZE)
  velq_libfuzzer_links(download_fuzz_ok)
  if(download_fuzz_ok)
    # The parse and the walk with the core pool they allocate from, over the platform's memory,
    # locks and errors.
    set(fuzz_sources "${CMAKE_CURRENT_LIST_DIR}/download_fuzz.cpp"
        "${PROJECT_SOURCE_DIR}/pscore/text/truetype_parse.cpp" "${PROJECT_SOURCE_DIR}/pscore/text/glyf_walk.cpp"
        "${PROJECT_SOURCE_DIR}/pscore/text/bit_set.cpp" "${PROJECT_SOURCE_DIR}/pscore/pool/core_pool.cpp"
        "${PROJECT_SOURCE_DIR}/pscore/pool/core_pool_resize.cpp" "${PROJECT_SOURCE_DIR}/pscore/pool/core_pool_check.cpp"
        "${PROJECT_SOURCE_DIR}/platform/base/errors.cpp" "${PROJECT_SOURCE_DIR}/platform/base/handle_table.cpp"
        "${PROJECT_SOURCE_DIR}/platform/kernel/memory.cpp" "${PROJECT_SOURCE_DIR}/platform/kernel/sync.cpp"
        "${PROJECT_SOURCE_DIR}/platform/kernel/threads.cpp")
    file(GLOB fuzz_headers "${PROJECT_SOURCE_DIR}/pscore/text/*.h" "${PROJECT_SOURCE_DIR}/pscore/pool/*.h")
    set(fuzzer "${CMAKE_BINARY_DIR}/bin/download_fuzz")
    add_custom_command(OUTPUT "${fuzzer}"
                       COMMAND ${VELQ_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
                               -fno-sanitize-recover=undefined -DVELQ_SANITIZE=1 -I "${PROJECT_SOURCE_DIR}"
                               ${fuzz_sources} -o "${fuzzer}"
                       DEPENDS ${fuzz_sources} ${fuzz_headers}
                       COMMENT "Building the download fuzz target with clang")
    add_custom_target(download_fuzz ALL DEPENDS "${fuzzer}")

    add_executable(write_download_seeds "${CMAKE_CURRENT_LIST_DIR}/write_download_seeds.cpp")
    target_link_libraries(write_download_seeds PRIVATE velq_testsupport)
    velq_warnings(write_download_seeds)
    add_test(NAME pscore_download_fuzz
             COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/run_download_fuzz.sh" "${fuzzer}"
                     "${CMAKE_BINARY_DIR}/fuzz/download" 60 "$<TARGET_FILE:write_download_seeds>"
                     /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
                     /usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf)
    set_tests_properties(pscore_download_fuzz PROPERTIES LABELS "pscore" TIMEOUT 300)
  else()
    message(STATUS "clang's libFuzzer is not available: the download fuzz target is not built")
  endif()
endif()
