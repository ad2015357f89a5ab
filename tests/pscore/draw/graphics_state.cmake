# The graphics-state record of the PostScript core and its colour writer.
velq_test(pscore_graphics_state LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_state_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
