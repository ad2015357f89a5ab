# The journal player's library: the file layer, the journal's loading, the record loop and the
# document calls, played over the recording printer of the GDI client's tests.
velq_test(player_reader LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/document_test.cpp
          LIBS velq_player)
add_dependencies(player_reader gdimod_trace_driver gdimod_trace_ui)
velq_test(player_program LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp LIBS velq_player)
add_dependencies(player_program Velq2t1)
velq_test(player_run LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp LIBS velq_player)
add_dependencies(player_run Velq2tQ Velq2t1 gdimod_trace_driver gdimod_trace_ui)
velq_test(player_real_driver LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_driver_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_real_driver Velq2tQ Velq2t Velq2t5 Velq2t1)
