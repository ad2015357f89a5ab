// Printer data values as text: parsing the typed values of the command line and showing stored
// values.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace velq::spooladm {

// kind "dword" (decimal or 0x hex), "string" (stored as REG_SZ with its NUL), "hex" (pairs of hex
// digits, blanks allowed between pairs) or "binary" (the bytes of the file named by text).
// Returns 0, or 2 for a usage error and 1 for a file that cannot be read, with *error set.
int ParseTypedValue(const std::string& kind, const std::string& text, DWORD* type, std::string* bytes,
                    std::string* error);

// One line: "REG_DWORD 764", "REG_SZ \"text\"", "REG_BINARY 1500 bytes: 03 0a ...".
std::string FormatValue(DWORD type, const std::string& data);

}  // namespace velq::spooladm
