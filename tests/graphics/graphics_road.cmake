# The deliverable Velq2t.DLL in the build's family-A driver folder, and the whole road through the
# GDI client to a print stream that Ghostscript renders.
velq_test(graphics_module LABEL graphics
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/print_job_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_scene_road_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/page_origin_road_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_text_road_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/escape_road_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/reset_road_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(graphics_module Velq2t Velq2t5 Velq2t1)

# velq-print, the main job, run as a program.
velq_test(tools_print_command LABEL tools
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_command_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/print_image_test.cpp
          LIBS velq_model velq_print)
add_dependencies(tools_print_command velq-print Velq2tJ)

# Hostile DEVMODEs and stored printer parts through the whole road, each job in a child process.
velq_test(graphics_road_corruptor LABEL graphics
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_corruptor_test.cpp
          LIBS velq_graphics)
add_dependencies(graphics_road_corruptor Velq2t Velq2t5 Velq2t1)
