# The PDEV of the PostScript core: function table, life cycle, GDIINFO and DEVINFO, page geometry
# and colour maps.
velq_test(pscore_pdev LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdev_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
velq_test(pscore_gdiinfo LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdiinfo_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
velq_test(pscore_pdev_limits LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdev_limits_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
velq_test(pscore_core_module LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_module_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
add_dependencies(pscore_core_module Velq2t5)
velq_test(pscore_pdev_pool LABEL pscore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdev_pool_test.cpp ${PROJECT_SOURCE_DIR}/pscore/module_entry.cpp
  LIBS velq_pscore)
