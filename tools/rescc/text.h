// Text helpers of the resource compiler: UTF-8 input, UTF-16 output, code page 1252 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rescc {

// Appends code point cp to out as UTF-16.
void AppendUtf16(std::u16string& out, char32_t cp);
// Decodes one UTF-8 sequence at s[i] and advances i; nullopt for an invalid or truncated sequence.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& i);
// The UTF-16 unit of a code page 1252 byte.
char16_t FromCp1252(uint8_t b);
// UTF-16 to UTF-8, for messages and generated comments.
std::string ToUtf8(std::u16string_view s);
// Upper-case folding of a resource name, as the directory stores it.
std::u16string FoldName(std::u16string_view s);
// Case-insensitive ASCII comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace rescc
