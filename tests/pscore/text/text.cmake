# The core's device fonts, font queries, font management and font names.
velq_test(pscore_font_names LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_names_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
