# The core's own PostScript resources, compiled from the core's resource script into a data-only
# test module (the core module takes the same script), each one run by Ghostscript.
velq_module(pscore_resource_module FILE VelqCorePs.DLL FAMILY TEST NOPLATFORM EXPORTS)
velq_resources(pscore_resource_module SCRIPT ${PROJECT_SOURCE_DIR}/pscore/resources.rc)

velq_test(pscore_procset LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/procset_test.cpp)
add_dependencies(pscore_procset pscore_resource_module)

velq_test(pscore_procset_text LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/procset_text_test.cpp)
add_dependencies(pscore_procset_text pscore_resource_module)

# Spot functions, the screen resource as the core's formatter fills it in, and the model's
# threshold cell.
velq_test(pscore_procset_halftone LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/procset_halftone_test.cpp
          LIBS velq_pscore)
add_dependencies(pscore_procset_halftone pscore_resource_module)

# The resources of the fills: utilities, patterns and hatches.
velq_test(pscore_procset_fills LABEL pscore SOURCES ${CMAKE_CURRENT_LIST_DIR}/procset_fills_test.cpp)
add_dependencies(pscore_procset_fills pscore_resource_module)
