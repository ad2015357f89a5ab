# The graphics DLL's code over test-only cores: the dispatch table, the prologue and cancel rules,
# the core choice, the escapes, the control blocks, and the model callbacks.
set(VELQ_GFX_MOD_SRC "${CMAKE_CURRENT_LIST_DIR}/modules")

velq_module(gfxmod_test_core FILE GfxTestCore.DLL FAMILY TEST
            SOURCES ${VELQ_GFX_MOD_SRC}/test_core.cpp EXPORTS GetFuncTable TestCoreLog
            LIBS velq_pscore velq_corepool velq_model)
velq_module(gfxmod_test_jf FILE GfxTestJf.DLL FAMILY TEST
            SOURCES ${VELQ_GFX_MOD_SRC}/test_jf.cpp EXPORTS GetFuncTable TestJfLog)
velq_module(gfxmod_test_addon FILE GfxTestAddOn.DLL FAMILY TEST
            SOURCES ${VELQ_GFX_MOD_SRC}/test_addon.cpp EXPORTS GetFuncTable)
velq_module(gfxmod_no_table FILE GfxNoTable.DLL FAMILY TEST
            SOURCES ${VELQ_GFX_MOD_SRC}/no_table.cpp EXPORTS NotAFuncTable)

velq_test(graphics_dll LABEL graphics
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/prologue_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/core_choice_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/escape_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/mcb_cache_test.cpp
          LIBS velq_graphics)
add_dependencies(graphics_dll gfxmod_test_core gfxmod_test_jf gfxmod_test_addon gfxmod_no_table)

velq_test(graphics_callbacks LABEL graphics
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/callbacks_test.cpp
          LIBS velq_graphics)
