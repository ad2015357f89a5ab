// The paper-names test module: a string table and no code of its own (tests load it as a data
// file, as the hosts use the language library).
#include "platform/base/types.h"

#define PAPER_NAMES_EXPORT extern "C" __attribute__((visibility("default")))

PAPER_NAMES_EXPORT INT PaperNamesModuleVersion(void);

INT PaperNamesModuleVersion(void) { return 1; }
