# The GDI engine: its objects and services, and a module it loads for resources only.
set(VELQ_ENGINE_MOD_SRC "${CMAKE_CURRENT_LIST_DIR}/enginemods")

velq_module(engine_data FILE EngData.DLL FAMILY TEST
            SOURCES ${VELQ_ENGINE_MOD_SRC}/engine_data.cpp EXPORTS DllInitialize)
velq_resources(engine_data SCRIPT ${VELQ_ENGINE_MOD_SRC}/engine_data.rc)

velq_test(platform_engine_objects LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_surface_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_path_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_clip_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_brush_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_xform_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_xlate_test.cpp)

velq_test(platform_engine_services LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_module_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/engine_glyphset_test.cpp)
add_dependencies(platform_engine_services engine_data)
