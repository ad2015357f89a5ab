# The resource compiler: its refusals (a table of small scripts in rescc/) and what it emits.
velq_test(tools_rescc LABEL tools SOURCES ${CMAKE_CURRENT_LIST_DIR}/rescc_test.cpp)
add_dependencies(tools_rescc rescc)
target_compile_definitions(tools_rescc PRIVATE
  RESCC_PATH="$<TARGET_FILE:rescc>"
  RESCC_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}/rescc")
