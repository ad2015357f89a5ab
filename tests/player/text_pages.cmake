# Text pages through the program and the real family-A driver, judged by Ghostscript.
velq_test(player_text_pages LABEL player SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_pages_test.cpp
          LIBS velq_graphics velq_print)
add_dependencies(player_text_pages Velq2tQ Velq2t Velq2t5 Velq2t1)
