# The model control block, the offsets of add-on parts, and the rules both block caches share.
velq_test(model_mcb_test LABEL model SOURCES ${CMAKE_CURRENT_LIST_DIR}/mcb_test.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/device_names_test.cpp LIBS velq_model)
