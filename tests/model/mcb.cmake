# The model control block and the offsets of add-on parts.
velq_test(model_mcb_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/mcb_test.cpp LIBS velq_model)
