# velq_resources(<target> SCRIPT file.rc [DEPENDS files...] [ALLOW file] [IDS_HEADER name.h]
#                [INCLUDES dirs...] [DEFINES NAME[=VALUE]...])
#
# Compiles a resource script with rescc at build time and adds the generated source (the
# module's resource blob in its ".rsrc" section) to the target. The files that the script reads
# (its includes, the .ps and binary inputs) are tracked through rescc's dependency file; DEPENDS
# adds more. With IDS_HEADER, rescc writes "#define NAME value" for every symbolic id of the
# script into that header; its folder is added to the target's include path and kept in the
# target property VELQ_RESOURCE_INCLUDE_DIR for tests that want it too. ALLOW names the allow-list
# of string ids that templates name but the module knowingly lacks.
function(velq_resources target)
  cmake_parse_arguments(R "" "SCRIPT;ALLOW;IDS_HEADER" "DEPENDS;INCLUDES;DEFINES" ${ARGN})
  if(NOT R_SCRIPT)
    message(FATAL_ERROR "velq_resources(${target}): SCRIPT is required")
  endif()
  get_filename_component(script "${R_SCRIPT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources")
  set(out_cpp "${out_dir}/${target}_resources.cpp")
  set(outputs "${out_cpp}")
  set(args "${script}" -o "${out_cpp}" --depfile "${out_cpp}.d")
  set(deps rescc "${script}")
  foreach(dep IN LISTS R_DEPENDS)
    get_filename_component(dep "${dep}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND deps "${dep}")
  endforeach()
  if(R_ALLOW)
    get_filename_component(allow "${R_ALLOW}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args --allow "${allow}")
    list(APPEND deps "${allow}")
  endif()
  if(R_IDS_HEADER)
    set(ids_dir "${out_dir}/include")
    list(APPEND args --ids "${ids_dir}/${R_IDS_HEADER}")
    list(APPEND outputs "${ids_dir}/${R_IDS_HEADER}")
  endif()
  foreach(dir IN LISTS R_INCLUDES)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args -I "${dir}")
  endforeach()
  foreach(def IN LISTS R_DEFINES)
    list(APPEND args -D "${def}")
  endforeach()
  file(MAKE_DIRECTORY "${out_dir}")
  if(R_IDS_HEADER)
    file(MAKE_DIRECTORY "${ids_dir}")
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND rescc ${args}
    DEPENDS ${deps}
    DEPFILE "${out_cpp}.d"
    COMMENT "Compiling resources ${R_SCRIPT} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_cpp}")
  if(R_IDS_HEADER)
    target_include_directories(${target} PRIVATE "${ids_dir}")
    set_property(TARGET ${target} PROPERTY VELQ_RESOURCE_INCLUDE_DIR "${ids_dir}")
  endif()
endfunction()
