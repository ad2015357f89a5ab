# Character substitution and escape 514 over the recording printer.
velq_test(player_font_subst LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_subst_test.cpp
          LIBS velq_player ENV "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
add_dependencies(player_font_subst gdimod_trace_driver gdimod_trace_ui)
# The code-13 query answered by the real family-A graphics DLL.
velq_test(player_font_subst_real LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_subst_real_test.cpp
          LIBS velq_player velq_graphics velq_print)
add_dependencies(player_font_subst_real Velq2t Velq2t5 Velq2t1)
