/*
 * Holds an ini text as a list of decoded lines and parses them afresh on each lookup, so comments,
 * blank lines and lines that fit no pattern survive an edit. The constructor decodes and splits
 * the bytes. Lookups and edits then go through SectionLine to the header's index and SectionEnd to
 * the end of the body, and test the lines between with KeyLine. Where a section or key occurs
 * twice, Find and Write both stop at the first one. Edits stay in memory until the caller stores
 * what Serialize returns.
 */
#include "platform/registry/internal/ini_text.h"

#include "platform/base/internal/text.h"
#include "platform/registry/internal/name_codec.h"

namespace velq::plat::ini {

namespace {

// Code page 1252 for 0x80-0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Text after the first "]" is ignored and blanks inside the brackets are dropped, so "[ Fonts ] x"
// names "Fonts" and "[]" gives an empty name. The result is a view into line and goes stale when
// that line changes.
bool SectionName(std::u16string_view line, std::u16string_view* name) {
  std::u16string_view t = Trim(line);
  if (t.empty() || t.front() != u'[') return false;
  size_t close = t.find(u']');
  if (close == std::u16string_view::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyLine(std::u16string_view line, std::u16string_view* key, std::u16string_view* value) {
  std::u16string_view t = Trim(line);
  if (t.empty() || t.front() == u';' || t.front() == u'[') return false;
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  std::u16string_view v = Trim(t.substr(eq + 1));
  // The size test leaves a value that is one lone quote as it is. Just the outer pair is removed,
  // so quotes further inside stay part of the value.
  if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.substr(1, v.size() - 2);
  *value = v;
  return true;
}

}  // namespace

std::u16string DecodeIniBytes(std::string_view b) {
  std::u16string out;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
    out.reserve((b.size() - 2) / 2);
    // Low byte first, so 41 00 becomes 0x0041; the bound on i + 1 drops an odd last byte.
    for (size_t i = 2; i + 1 < b.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                          (static_cast<unsigned char>(b[i + 1]) << 8)));
    return out;
  }
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xEF && static_cast<unsigned char>(b[1]) == 0xBB &&
      static_cast<unsigned char>(b[2]) == 0xBF)
    return FromUtf8(b.substr(3));
  out.reserve(b.size());
  for (char ch : b) {
    auto c = static_cast<unsigned char>(ch);
    // Byte 0x80 takes entry 0 and becomes 0x20AC, while 0xE9 lies past the table and keeps its
    // value.
    out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c));
  }
  return out;
}

IniText::IniText(std::string_view bytes) {
  std::u16string text = DecodeIniBytes(bytes);
  size_t start = 0;
  // A final newline leaves start equal to the size, so "a\r\nb\r\n" gives two lines and no empty
  // third.
  while (start < text.size()) {
    size_t nl = text.find(u'\n', start);
    if (nl == std::u16string::npos) nl = text.size();
    std::u16string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = nl + 1;
  }
}

size_t IniText::SectionLine(std::u16string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::u16string_view name;
    if (SectionName(lines_[i], &name) && store::NamesEqual(name, Trim(section))) return i;
  }
  return std::u16string::npos;
}

// Blank and comment lines ahead of the next header still belong to this section, so deleting the
// section removes them as well.
size_t IniText::SectionEnd(size_t header) const {
  size_t i = header + 1;
  std::u16string_view name;
  while (i < lines_.size() && !SectionName(lines_[i], &name)) ++i;
  return i;
}

bool IniText::Find(std::u16string_view section, std::u16string_view key, std::u16string* value) const {
  size_t h = SectionLine(section);
  if (h == std::u16string::npos) return false;
  const size_t end = SectionEnd(h);
  for (size_t i = h + 1; i < end; ++i) {
    std::u16string_view k, v;
    if (KeyLine(lines_[i], &k, &v) && store::NamesEqual(k, Trim(key))) {
      value->assign(v);
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> IniText::Sections() const {
  std::vector<std::u16string> out;
  for (const auto& l : lines_) {
    std::u16string_view name;
    if (SectionName(l, &name)) out.emplace_back(name);
  }
  return out;
}

std::vector<std::u16string> IniText::Keys(std::u16string_view section) const {
  std::vector<std::u16string> out;
  size_t h = SectionLine(section);
  if (h == std::u16string::npos) return out;
  const size_t end = SectionEnd(h);
  for (size_t i = h + 1; i < end; ++i) {
    std::u16string_view k, v;
    if (KeyLine(lines_[i], &k, &v)) out.emplace_back(k);
  }
  return out;
}

bool IniText::Write(std::u16string_view section, const std::u16string* key, const std::u16string* value) {
  size_t h = SectionLine(section);
  if (!key) {
    if (h == std::u16string::npos) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(h), lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(h)));
    return true;
  }
  std::u16string line = *key + u"=" + (value ? *value : std::u16string());
  if (h == std::u16string::npos) {
    if (!value) return false;
    lines_.push_back(u"[" + std::u16string(Trim(section)) + u"]");
    lines_.push_back(std::move(line));
    return true;
  }
  const size_t end = SectionEnd(h);
  // A new key goes after the last key line, not at the section's end. With the header at 0, keys
  // at 1 and 2, a blank at 3 and the next header at 4, it is inserted at 3 and the blank still
  // separates the sections. Without keys it follows the header.
  size_t lastKey = h;
  for (size_t i = h + 1; i < end; ++i) {
    std::u16string_view k, v;
    if (!KeyLine(lines_[i], &k, &v)) continue;
    lastKey = i;
    if (!store::NamesEqual(k, Trim(*key))) continue;
    // Moving line here is fine because this branch returns; the insertion below runs just when no
    // key matched.
    if (value) lines_[i] = std::move(line);
    else lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  if (!value) return false;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(line));
  return true;
}

std::string IniText::Serialize() const {
  std::string out = "\xEF\xBB\xBF";
  for (const auto& l : lines_) out += ToUtf8(l) + "\r\n";
  return out;
}

}  // namespace velq::plat::ini
