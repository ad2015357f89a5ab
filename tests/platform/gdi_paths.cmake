# The GDI client's paths, regions and clip, through the recording graphics DLL.
velq_test(platform_gdi_paths LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_polydraw_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_path_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_widen_fallback_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_region_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/gdi_clip_test.cpp)
add_dependencies(platform_gdi_paths gdimod_trace_driver)
