# The bitmap codings: the row vectors and every form of the journal builder, over the recording
# printer.
velq_test(player_bitmap_forms LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_forms_test.cpp LIBS velq_player)
add_dependencies(player_bitmap_forms gdimod_trace_driver gdimod_trace_ui)
