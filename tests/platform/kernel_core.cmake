# The kernel core: strings and code pages, MulDiv, memory, synchronisation and threads, system
# information.
foreach(suite strings codepage memory sync sysinfo)
  velq_test(platform_${suite} LABEL platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/${suite}_test.cpp)
endforeach()
