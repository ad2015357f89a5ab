# The private DEVMODE layout, Meanings, setting ids and field references.
velq_test(model_layout_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp LIBS velq_model)
