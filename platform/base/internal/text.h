// UTF-8 / UTF-16 conversions and path normalisation for the layer's own use.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace velq::plat {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
PLATFORM_CPP_API std::string ToUtf8(std::u16string_view s);
// A lone surrogate becomes U+FFFD, or (Keep) the three bytes of its own code point, which no
// well-formed text produces, so that texts differing only there keep different bytes.
enum class LoneSurrogates { Replace, Keep };
PLATFORM_CPP_API std::string ToUtf8(std::u16string_view s, LoneSurrogates lone);
PLATFORM_CPP_API std::string ToUtf8(LPCWSTR s);  // NULL gives ""
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
PLATFORM_CPP_API std::u16string FromUtf8(std::string_view s);
// A path from an interface: "\" and "/" both separate; the result uses "/".
PLATFORM_CPP_API std::string NativePath(LPCWSTR path);
PLATFORM_CPP_API std::string NativePath(LPCSTR path);
// Length of a NUL-terminated UTF-16 string.
PLATFORM_CPP_API size_t WideLength(LPCWSTR s);

}  // namespace velq::plat
