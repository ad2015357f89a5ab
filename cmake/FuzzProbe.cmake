# Whether clang++ links a libFuzzer target with the address and undefined-behaviour sanitizers:
# velq_libfuzzer_links(<var>) sets <var> TRUE or FALSE (probed once a configure), and VELQ_CLANGXX
# names the compiler.
function(velq_libfuzzer_links out)
  find_program(VELQ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  get_property(probed GLOBAL PROPERTY VELQ_LIBFUZZER_PROBED)
  if(NOT probed)
    set(ok FALSE)
    if(VELQ_CLANGXX)
      set(probe "${CMAKE_BINARY_DIR}/libfuzzer_probe")
      file(WRITE "${probe}.cpp" "#include <cstddef>\n#include <cstdint>\n"
           "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
      execute_process(COMMAND ${VELQ_CLANGXX} -fsanitize=fuzzer,address,undefined "${probe}.cpp" -o "${probe}"
                      RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
      if(probe_rc EQUAL 0)
        set(ok TRUE)
      endif()
    endif()
    set_property(GLOBAL PROPERTY VELQ_LIBFUZZER_PROBED TRUE)
    set_property(GLOBAL PROPERTY VELQ_LIBFUZZER_OK ${ok})
  endif()
  get_property(ok GLOBAL PROPERTY VELQ_LIBFUZZER_OK)
  set(${out} ${ok} PARENT_SCOPE)
endfunction()
