# One switch for the sanitizer build: every target of the tree is instrumented.
if(VELQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELQ_SANITIZE=1)
endif()

# The fuzz build (clang, with VELQ_SANITIZE): every target also carries libFuzzer's coverage, and
# the sanitizer runtime is the shared one, so that the layer and the modules it loads at run time
# link without undefined symbols and share one runtime with the fuzz target.
option(VELQ_FUZZ "Build for libFuzzer (clang, with VELQ_SANITIZE)" OFF)
if(VELQ_FUZZ)
  if(NOT VELQ_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELQ_FUZZ needs clang and VELQ_SANITIZE")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer-x86_64.a
                  OUTPUT_VARIABLE VELQ_LIBFUZZER OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(runtime_dir "${VELQ_LIBFUZZER}" DIRECTORY)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-shared-libsan "-Wl,-rpath,${runtime_dir}")
endif()
