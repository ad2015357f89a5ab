# One switch for the sanitizer build: every target of the tree is instrumented.
if(VELQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELQ_SANITIZE=1)
endif()
