# The raster core: bitmaps and formats, rops, brushes and hatches, lines, blits and stretches,
# PNG capture, and EngBitBlt on bitmap and device targets.
velq_test(platform_raster LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_rop_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_format_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_brush_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_fill_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_line_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_png_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_bitblt_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/raster_bad_input_test.cpp
          LIBS PNG::PNG)

# The platform library links libpng itself and exports EngBitBlt.
add_test(NAME platform_raster_linkage
         COMMAND sh -c "readelf -d \"$1\" | grep -q 'NEEDED.*libpng' && nm -D --defined-only \"$1\" | grep -q ' T EngBitBlt$'"
                 linkage $<TARGET_FILE:platform>)
set_tests_properties(platform_raster_linkage PROPERTIES LABELS platform)
