# The printer-sticky part in printer data (through the layer's spooler), the printer-value helpers,
# the string copiers and the overlay getters.
velq_test(model_printerdata_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/printerdata_test.cpp LIBS velq_model)
velq_test(model_helpers_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/stringcopy_test.cpp LIBS velq_model)
