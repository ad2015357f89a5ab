// The check of a module's file before it is loaded as code. The dynamic linker trusts the file it
// maps: a program header, a segment or a dynamic table that reaches beyond the file, or a table
// that names entries another table does not have, makes it read or write outside its mappings
// inside the loading process. A code load therefore hands the dynamic linker only files whose
// headers, loadable segments, dynamic section and the tables that section names lie inside the
// file and agree with each other. Bytes inside code cannot be checked and are not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

namespace velq::plat {

// ERROR_SUCCESS when the whole file image (size bytes) is an ELF shared object or executable of
// this machine that passes the check; ERROR_BAD_EXE_FORMAT otherwise (ERROR_NOT_ENOUGH_MEMORY
// when the check itself ran out of memory).
PLATFORM_CPP_API DWORD CheckCodeImage(const uint8_t* image, size_t size);

}  // namespace velq::plat
