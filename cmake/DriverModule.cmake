# velq_module(<target>
#   FILE <exact file name, e.g. Velq2t5.DLL or Velq2tQ.EXE>
#   FAMILY A|B|TEST          driver directory of the family, or the test module folder
#                            (a bare TEST keyword is accepted too)
#   SOURCES ...              sources of the module
#   EXPORTS ...              the only symbols the module's dynamic table may define
#   [LIBS ...]               static libraries compiled in (platform is always linked)
#   [NOPLATFORM])            a module without imports (resource-only libraries): neither the
#                            platform nor the C and C++ runtimes are linked (-nostdlib) and the
#                            module is not instrumented by the sanitizer build, so its code may
#                            call nothing outside itself
#
# Modules are built with hidden visibility and a linker version script that holds exactly the
# listed exports; a test per module compares its dynamic symbol table with the list.
set(VELQ_MODULE_SCRIPT_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(velq_module target)
  cmake_parse_arguments(M "TEST;NOPLATFORM" "FILE;FAMILY" "SOURCES;EXPORTS;LIBS" ${ARGN})
  if(NOT M_FILE)
    message(FATAL_ERROR "velq_module(${target}): FILE is required")
  endif()
  if(M_TEST OR M_FAMILY STREQUAL "TEST")
    set(dir "${VELQ_TEST_MODULE_DIR}")
  elseif(M_FAMILY STREQUAL "A")
    set(dir "${VELQ_DRIVER_DIR_A}")
  elseif(M_FAMILY STREQUAL "B")
    set(dir "${VELQ_DRIVER_DIR_B}")
  else()
    message(FATAL_ERROR "velq_module(${target}): FAMILY A, FAMILY B or TEST")
  endif()

  string(REGEX MATCH "\\.[^.]+$" ext "${M_FILE}")
  string(REGEX REPLACE "\\.[^.]+$" "" base "${M_FILE}")
  string(TOUPPER "${ext}" uext)
  if(uext STREQUAL ".EXE")
    add_executable(${target} ${M_SOURCES})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
  else()
    add_library(${target} SHARED ${M_SOURCES})
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${dir}")
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${base}" PREFIX "" SUFFIX "${ext}"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
  velq_warnings(${target})
  if(M_NOPLATFORM)
    target_link_libraries(${target} PRIVATE ${M_LIBS})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")  # headers only
    foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(opts ${target} ${prop})
      if(opts)
        list(FILTER opts EXCLUDE REGEX "^-f(no-)?sanitize")
        set_property(TARGET ${target} PROPERTY ${prop} "${opts}")
      endif()
    endforeach()
    target_compile_options(${target} PRIVATE -fno-stack-protector)
    target_link_options(${target} PRIVATE -nostdlib)
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
  else()
    target_link_libraries(${target} PRIVATE ${M_LIBS} platform)
  endif()

  # The export list, one symbol a line, kept beside the module for the symbol test.
  set(list_file "${CMAKE_BINARY_DIR}/exports/${target}.exports")
  string(REPLACE ";" "\n" lines "${M_EXPORTS}")
  file(WRITE "${list_file}.tmp" "${lines}\n")
  configure_file("${list_file}.tmp" "${list_file}" COPYONLY)
  if(NOT uext STREQUAL ".EXE")
    set(script "${CMAKE_BINARY_DIR}/exports/${target}.map")
    set(body "{\n")
    if(M_EXPORTS)
      string(APPEND body "  global:\n")
      foreach(sym IN LISTS M_EXPORTS)
        string(APPEND body "    ${sym};\n")
      endforeach()
    endif()
    string(APPEND body "  local: *;\n};\n")
    file(WRITE "${script}.tmp" "${body}")
    configure_file("${script}.tmp" "${script}" COPYONLY)
    target_link_options(${target} PRIVATE "-Wl,--version-script=${script}" "-Wl,--exclude-libs,ALL"
                        "-Wl,--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VELQ_MODULES ${target})
  set_property(TARGET ${target} PROPERTY VELQ_EXPORT_LIST "${list_file}")
endfunction()
