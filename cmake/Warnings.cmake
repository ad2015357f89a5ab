# Warnings for the project's own targets: velq_warnings(<target>).
function(velq_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wno-missing-field-initializers)
  if(VELQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
