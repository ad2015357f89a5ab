# Journals recorded on the road and builder journals played into the recording printer, whole and
# mutated; its seed test also writes them out as the fuzz target's seeds (fuzz.cmake).
velq_test(player_recorded_smoke LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorded_smoke_test.cpp
          LIBS velq_player velq_graphics velq_print velq_journal
          ENV "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
add_dependencies(player_recorded_smoke gdimod_trace_driver gdimod_trace_ui road_handoff_ui
                 Velq2t Velq2t5 Velq2tJ Velq2t1)
# Both mutated-journal smokes, this one and the builder journals' in player_reader, are bounded in
# time in every build, the sanitizer build included.
set_tests_properties(player_recorded_smoke player_reader PROPERTIES TIMEOUT 300)
