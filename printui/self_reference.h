// The DLL's reference on itself while a DC of its printer exists: taken once per DC at
// CREATEDCPRE (by the DC's spooler handle, which stays the same for the DC's life and differs
// between DCs) and released exactly once, at CREATEDCPOST without a DC or at DELETEDC.
#pragma once

#include "platform/base/types.h"

namespace velq::printui {

// Loads the DLL's own file once more for the DC of hPrinter; a DC that holds a reference already
// takes none. FALSE when the file name cannot be read or the load fails.
BOOL TakeSelfReference(HANDLE hPrinter);

// Frees the reference of the DC of hPrinter, when it holds one.
void ReleaseSelfReference(HANDLE hPrinter);

}  // namespace velq::printui
