# The registry, the profile and the locale.
velq_test(platform_registry LABEL platform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/locale_test.cpp)
