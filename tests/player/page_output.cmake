# Page output: borders by position, the manual-duplex pause, and the traces of played sides.
velq_test(player_page_output LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/borders_test.cpp ${CMAKE_CURRENT_LIST_DIR}/side_traces_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/pause_test.cpp
          LIBS velq_player)
add_dependencies(player_page_output gdimod_trace_driver gdimod_trace_ui Velq2t1)
