// A module found by bare name; two copies in different folders tell which one was loaded.
#include "tests/platform/modules/probe.h"

#ifndef SIBLING_WHERE
#define SIBLING_WHERE "top"
#endif

TEST_MODULE_EXPORT const char* ModSiblingWhere(void) { return SIBLING_WHERE; }
