# Page output: borders by position, the manual-duplex pause, and the traces of played sides.
velq_test(player_page_output LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/borders_test.cpp ${CMAKE_CURRENT_LIST_DIR}/side_traces_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/pause_test.cpp
          LIBS velq_player)
add_dependencies(player_page_output gdimod_trace_driver gdimod_trace_ui Velq2t1 Velq2tQ)
# The same on the real family-A driver in this process, with Ghostscript as the judge.
velq_test(player_real_output LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_output_test.cpp
          LIBS velq_player velq_graphics velq_print)
add_dependencies(player_real_output Velq2t Velq2t5 Velq2t1)
