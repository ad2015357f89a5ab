// Names from outside (key, value, printer names) turned into safe file names, and the case rules
// of the registry and the spooler.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace velq::plat::store {

// Lower case for ASCII and Latin-1 letters; everything else unchanged.
PLATFORM_CPP_API char16_t FoldChar(char16_t c);
PLATFORM_CPP_API std::u16string FoldName(std::u16string_view s);
PLATFORM_CPP_API bool NamesEqual(std::u16string_view a, std::u16string_view b);

// One path component for a name: the folded name in UTF-8 (a lone surrogate as the three bytes
// of its code point, so that no two names share a component by it) with every byte outside
// [A-Za-z0-9 ._-] written as "%XX", a leading "." written as "%2E", so that ".", ".." and names
// starting with "." never appear; a name whose encoding is longer than 200 bytes keeps the first
// 180 bytes and gets "~" and a 64-bit hash of the whole folded name. Names that fold alike get one
// component; the result never contains "/" and is never empty ("%" for an empty name).
PLATFORM_CPP_API std::string EncodeNameComponent(std::u16string_view name);

}  // namespace velq::plat::store
