# The player's fuzz target: libFuzzer over the journal's reading and the record loop, playing into
# the recording printer. It links the layer, the player's library and, at run time, the recording
# modules, all of which must carry clang's instrumentation: the sanitizer build therefore builds
# them again in a clang build of its own (fuzz-build/, configured with VELQ_FUZZ) when clang can
# link a fuzzer, and runs the target for 60 seconds as a test, seeded by the seed test of the
# recorded-journal smoke (builder journals and journals recorded on the road).
if(VELQ_FUZZ)
  add_library(velq_libfuzzer STATIC IMPORTED)
  set_target_properties(velq_libfuzzer PROPERTIES IMPORTED_LOCATION "${VELQ_LIBFUZZER}")
  add_executable(player_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/player_fuzz.cpp)
  target_link_libraries(player_fuzz PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,velq_libfuzzer>" velq_player)
  target_compile_definitions(player_fuzz PRIVATE VELQ_TEST_MODULE_DIR="${VELQ_TEST_MODULE_DIR}")
  add_dependencies(player_fuzz gdimod_trace_driver gdimod_trace_ui)
elseif(VELQ_SANITIZE)
  find_program(VELQ_CLANG NAMES clang clang-16 clang-15 clang-14)
  find_program(VELQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  # The probe links as the fuzz build does: coverage, a shared sanitizer runtime, libFuzzer whole.
  set(player_fuzz_ok FALSE)
  if(VELQ_CLANG AND VELQ_CLANGXX)
    execute_process(COMMAND ${VELQ_CLANGXX} -print-file-name=libclang_rt.fuzzer-x86_64.a
                    OUTPUT_VARIABLE libfuzzer OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(probe "${CMAKE_BINARY_DIR}/player_fuzz_probe")
    file(WRITE "${probe}.cpp" "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(COMMAND ${VELQ_CLANGXX} -fsanitize=fuzzer-no-link,address,undefined -shared-libsan "${probe}.cpp"
                            -Wl,--whole-archive "${libfuzzer}" -Wl,--no-whole-archive -o "${probe}"
                    RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
    if(probe_rc EQUAL 0 AND EXISTS "${libfuzzer}")
      set(player_fuzz_ok TRUE)
    endif()
  endif()
  if(player_fuzz_ok)
    include(ExternalProject)
    set(VELQ_FUZZ_BUILD_JOBS 3 CACHE STRING "Parallel jobs of the clang fuzz build")
    set(fuzz_build "${CMAKE_BINARY_DIR}/fuzz-build")
    ExternalProject_Add(player_fuzz_build
      SOURCE_DIR "${PROJECT_SOURCE_DIR}"
      BINARY_DIR "${fuzz_build}"
      PREFIX "${CMAKE_BINARY_DIR}/fuzz-build-steps"
      CMAKE_ARGS -DCMAKE_C_COMPILER=${VELQ_CLANG} -DCMAKE_CXX_COMPILER=${VELQ_CLANGXX}
                 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQ_SANITIZE=ON -DVELQ_FUZZ=ON -DVELQ_BENCH=OFF
                 -DVELQ_WERROR=OFF "-DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option"
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target player_fuzz --parallel ${VELQ_FUZZ_BUILD_JOBS}
      BUILD_ALWAYS TRUE
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS "${fuzz_build}/bin/player_fuzz")

    set(seeds "${CMAKE_BINARY_DIR}/fuzz/player-seeds")
    set(home "${CMAKE_BINARY_DIR}/testhome/player_fuzz_seeds")
    add_test(NAME player_fuzz_seeds COMMAND player_recorded_smoke --gtest_filter=*Seed*)
    set_tests_properties(player_fuzz_seeds PROPERTIES LABELS "player" FIXTURES_SETUP player_fuzz_seeds
      ENVIRONMENT "VELQ_HOME=${home};VELQ_TEMP_DIR=${home}/tmp;VELQ_FUZZ_SEEDS=${seeds};VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
    add_test(NAME player_fuzz
             COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/fuzz/run_player_fuzz.sh" "${fuzz_build}/bin/player_fuzz"
                     "${CMAKE_BINARY_DIR}/fuzz/player" "${seeds}" 60)
    set_tests_properties(player_fuzz PROPERTIES LABELS "player" TIMEOUT 300 FIXTURES_REQUIRED player_fuzz_seeds
      ENVIRONMENT "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
  else()
    message(STATUS "clang's libFuzzer is not available: the player's fuzz target is not built")
  endif()
endif()
