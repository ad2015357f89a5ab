# Files, mappings, the system directory, temporary files and processes.
velq_test(platform_file LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_test.cpp)
velq_test(platform_mapping LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapping_test.cpp)
velq_test(platform_tempfile LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempfile_test.cpp)

# The child the process tests start: it reports its command line, argv and open descriptors.
add_executable(velq_child ${CMAKE_CURRENT_LIST_DIR}/child/velq_child.cpp)
velq_warnings(velq_child)
target_link_libraries(velq_child PRIVATE platform)

# A GUI child through the layer's program entry: it reports its WinMain's show command and line.
add_executable(velq_gui_child ${CMAKE_CURRENT_LIST_DIR}/child/velq_gui_child.cpp)
velq_warnings(velq_gui_child)
target_link_libraries(velq_gui_child PRIVATE velq_winmain platform)

velq_test(platform_process LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp)
add_dependencies(platform_process velq_child velq_gui_child)
target_compile_definitions(platform_process PRIVATE VELQ_CHILD_PATH="$<TARGET_FILE:velq_child>"
                           VELQ_GUI_CHILD_PATH="$<TARGET_FILE:velq_gui_child>")
