# The journal player's library: the file layer, the journal's loading, the record loop and the
# document calls, played over the recording printer of the GDI client's tests.
velq_test(player_reader LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/document_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/page_output_test.cpp
          LIBS velq_player)
add_dependencies(player_reader gdimod_trace_driver gdimod_trace_ui)
velq_test(player_program LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp LIBS velq_player)
add_dependencies(player_program Velq2t1)
velq_test(player_run LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp LIBS velq_player)
add_dependencies(player_run Velq2tQ Velq2t1 Velq5tQ Velq5t1 gdimod_trace_driver gdimod_trace_ui)
velq_test(player_real_driver LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/real_driver_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_real_driver Velq2tQ Velq2t Velq2t5 Velq2t1)
# The measurer table of the page-table tests, read again from the real family-A driver.
velq_test(player_paper_table LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/paper_table_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_paper_table Velq2t Velq2t5 Velq2t1)
# The page tables: the plan of a job as tables, over the tests' measurer and user order.
velq_test(player_page_tables LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_tables_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/page_plans_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/arrangements_test.cpp
          LIBS velq_player)
add_dependencies(player_page_tables gdimod_trace_driver gdimod_trace_ui)
velq_test(player_user_order_model LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_order_model_test.cpp
          LIBS velq_player velq_graphics velq_print)
add_dependencies(player_user_order_model gdimod_trace_driver gdimod_trace_ui Velq2t Velq2t5 Velq2t1)
# Page geometry on a synthetic measurer: numbers worked out by hand.
velq_test(player_geometry LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/nup_geometry_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/booklet_poster_test.cpp ${CMAKE_CURRENT_LIST_DIR}/nup_invariants_test.cpp
          LIBS velq_player)
# Vector drawing: the object store, clips and paths over the recording printer.
velq_test(player_vector LABEL player
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_play_test.cpp ${CMAKE_CURRENT_LIST_DIR}/clip_play_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/object_store_test.cpp
          LIBS velq_player)
add_dependencies(player_vector gdimod_trace_driver gdimod_trace_ui)
# Fonts and text over the recording printer.
velq_test(player_text LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_play_test.cpp
          LIBS velq_player Freetype::Freetype ENV "VELQ_FONTS_DIR=/usr/share/fonts/truetype/dejavu")
add_dependencies(player_text gdimod_trace_driver gdimod_trace_ui)
# Vector pages through the program and the real family-A driver, judged by Ghostscript.
velq_test(player_vector_pages LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/vector_pages_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_vector_pages Velq2tQ Velq2t Velq2t5 Velq2t1)
# Bitmap playback: palettes, bitmaps and blits over the recording printer.
velq_test(player_bitmap LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_play_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rotate_dib_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rop3_table_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/masked_blit_test.cpp ${CMAKE_CURRENT_LIST_DIR}/bitmap_bounds_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rotate_rle_test.cpp LIBS velq_player)
add_dependencies(player_bitmap gdimod_trace_driver gdimod_trace_ui)
# Bitmaps on turned pages through the program and the real family-A driver, judged by Ghostscript.
velq_test(player_bitmap_turned_pages LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/bitmap_turned_pages_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_bitmap_turned_pages Velq2tQ Velq2t Velq2t5 Velq2t1)
