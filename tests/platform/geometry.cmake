# The engine's geometry: regions, scan conversion, flattening, widening, and clips from regions.
velq_test(platform_engine_geometry LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_region_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_scan_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_widen_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_region_clip_test.cpp)
