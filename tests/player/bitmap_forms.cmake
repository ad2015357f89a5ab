# The bitmap codings: the row vectors and every form of the journal builder, over the recording
# printer.
velq_test(player_bitmap_forms LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_forms_test.cpp LIBS velq_player)
add_dependencies(player_bitmap_forms gdimod_trace_driver gdimod_trace_ui)
# Bitmap pages through the program and the real family-A driver, judged by Ghostscript.
velq_test(player_bitmap_pages LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_pages_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_bitmap_pages Velq2tQ Velq2t Velq2t5 Velq2t1)
