#include "platform/registry/internal/name_codec.h"

#include "platform/base/internal/text.h"

#include <cstdint>

namespace velq::plat::store {

char16_t FoldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

std::u16string FoldName(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = FoldChar(c);
  return out;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

namespace {

bool Plain(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ' || b == '.' ||
         b == '_' || b == '-';
}

// The name's UTF-16 units as UTF-8, keeping lone surrogates as bytes of their own: a replacement
// character would make names that differ only in a lone surrogate share one folder.
std::string NameBytes(std::u16string_view s) { return ToUtf8(s, LoneSurrogates::Keep); }

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kMaxEncoded = 200;
constexpr size_t kKeptPrefix = 180;

}  // namespace

std::string EncodeNameComponent(std::u16string_view name) {
  if (name.empty()) return "%";
  const std::string utf8 = NameBytes(FoldName(name));
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (Plain(b) && !(i == 0 && b == '.')) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  if (out.size() <= kMaxEncoded) return out;
  // Long names: a prefix that does not cut an escape, then the hash of the whole name.
  size_t cut = kKeptPrefix;
  if (out[cut - 1] == '%') cut -= 1;
  else if (cut >= 2 && out[cut - 2] == '%') cut -= 2;
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : utf8) {
    h ^= b;
    h *= 1099511628211ull;
  }
  std::string hashed = out.substr(0, cut) + "~";
  for (int shift = 60; shift >= 0; shift -= 4) hashed.push_back(kHex[(h >> shift) & 15]);
  return hashed;
}

}  // namespace velq::plat::store
