# What velq-print's pages show: the benchmark page and the sample document, drawn through the GDI
# client and judged by Ghostscript.
velq_test(tools_print_content LABEL tools
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_content_test.cpp
          LIBS velq_model)
add_dependencies(tools_print_content velq-print)
