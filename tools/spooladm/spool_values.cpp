/*
 * Converts registry-typed values between command-line text and raw bytes, in both directions.
 * ParseTypedValue picks a parser by kind and yields a type and bytes; FormatValue goes by the type
 * and prints one line. The two meet in the byte layout: a REG_DWORD is four bytes in memory order,
 * and text is UTF-16 code units ending in NUL. They share no state, and FormatValue also accepts
 * data whose size or terminator does not fit its type.
 */
#include "tools/spooladm/spool_values.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/internal/text.h"
#include "platform/registry/registry.h"

namespace velq::spooladm {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "type " + std::to_string(type);
  }
}

// Copies rather than casts, since the bytes need not be aligned for char16_t. An odd last byte is
// dropped: 5 bytes give 2 units.
std::u16string WideText(const std::string& data) {
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

}  // namespace

int ParseTypedValue(const std::string& kind, const std::string& text, DWORD* type, std::string* bytes,
                    std::string* error) {
  bytes->clear();
  if (kind == "dword") {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Without the prefix the base is fixed at 10, so "010" is ten, not octal. A bare "0x" is too
    // short to count as hex and fails at the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long long v = std::strtoull(hex ? s + 2 : s, &end, hex ? 16 : 10);
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno != 0 || v > 0xFFFFFFFFull ||
        end == (hex ? s + 2 : s)) {
      *error = "not a 32-bit unsigned number: \"" + text + "\"";
      return 2;
    }
    const auto d = static_cast<DWORD>(v);
    bytes->assign(reinterpret_cast<const char*>(&d), 4);
    *type = REG_DWORD;
    return 0;
  }
  if (kind == "string") {
    const std::u16string w = velq::plat::FromUtf8(text);
    // The extra unit is the terminator from c_str(): "ab" takes 6 bytes, empty text 2.
    bytes->assign(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * 2);
    *type = REG_SZ;
    return 0;
  }
  if (kind == "hex") {
    for (size_t i = 0; i < text.size();) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      // A lone last digit or a blank inside a pair leaves lo at -1 and is refused.
      const int hi = HexDigit(text[i]), lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
      if (hi < 0 || lo < 0) {
        *error = "not pairs of hexadecimal digits: \"" + text + "\"";
        return 2;
      }
      bytes->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
    *type = REG_BINARY;
    return 0;
  }
  if (kind == "binary") {
    std::ifstream f(text, std::ios::binary);
    if (!f) {
      *error = "cannot read \"" + text + "\"";
      return 1;
    }
    std::ostringstream s;
    s << f.rdbuf();
    *bytes = s.str();
    *type = REG_BINARY;
    return 0;
  }
  *error = "unknown value type \"" + kind + "\" (dword, string, hex or binary)";
  return 2;
}

std::string FormatValue(DWORD type, const std::string& data) {
  std::string out = TypeName(type);
  // A REG_DWORD of another size falls through to the hex dump below.
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    return out + " " + std::to_string(v);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::u16string s = WideText(data);
    size_t nul = s.find(u'\0');
    if (nul != std::u16string::npos) s.resize(nul);
    return out + " \"" + velq::plat::ToUtf8(s) + "\"";
  }
  if (type == REG_MULTI_SZ) {
    std::u16string s = WideText(data);
    std::string items;
    size_t pos = 0;
    // An empty item ends the list: a, NUL, b, NUL, NUL prints "a" "b". If the last NUL is missing,
    // the item runs to the end of the data.
    while (pos < s.size() && s[pos] != u'\0') {
      size_t nul = s.find(u'\0', pos);
      if (nul == std::u16string::npos) nul = s.size();
      items += " \"" + velq::plat::ToUtf8(s.substr(pos, nul - pos)) + "\"";
      pos = nul + 1;
    }
    return out + items;
  }
  static const char kHex[] = "0123456789abcdef";
  out += " " + std::to_string(data.size()) + (data.size() == 1 ? " byte" : " bytes");
  if (!data.empty()) out += ":";
  constexpr size_t kShown = 32;
  for (size_t i = 0; i < data.size() && i < kShown; ++i) {
    // Unsigned, so bytes from 0x80 up cannot give a negative index into kHex.
    const auto b = static_cast<unsigned char>(data[i]);
    out += ' ';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  if (data.size() > kShown) out += " ...";
  return out;
}

}  // namespace velq::spooladm
