// A small reader of dialog templates for the tests, written from the platform's layouts and
// independent of the resource compiler: the standard form (DLGTEMPLATE, DLGITEMTEMPLATE) and the
// extended form (DLGTEMPLATEEX, DLGITEMTEMPLATEEX), with the DWORD alignment of every item.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velq::test {

// A name-or-ordinal field: absent (0x0000), 0xFFFF and an ordinal, or a NUL-terminated string.
struct NameOrOrdinal {
  bool present = false;
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
  bool IsOrdinal(uint16_t v) const { return present && isOrdinal && ordinal == v; }
  bool IsText(const std::u16string& s) const { return present && !isOrdinal && text == s; }
};

struct DialogItem {
  size_t offset = 0;  // from the template's start
  uint32_t helpId = 0, exStyle = 0, style = 0, id = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal cls, text;
  uint16_t extra = 0;
};

struct Dialog {
  bool extended = false;
  uint32_t helpId = 0, exStyle = 0, style = 0;
  uint16_t count = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu, cls;
  std::u16string title;
  size_t titleOffset = 0;  // where the title starts
  bool hasFont = false;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
  size_t end = 0;  // offset after the last field read
};

class DialogReader {
 public:
  DialogReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

  // The whole template, or nullopt when a field runs past the end.
  std::optional<Dialog> Read() {
    Dialog d;
    if (size_ >= 4 && U16At(0) == 1 && U16At(2) == 0xFFFF) {
      d.extended = true;
      pos_ = 4;
      if (!U32(d.helpId) || !U32(d.exStyle) || !U32(d.style)) return std::nullopt;
    } else if (!U32(d.style) || !U32(d.exStyle)) {
      return std::nullopt;
    }
    if (!U16(d.count) || !S16(d.x) || !S16(d.y) || !S16(d.cx) || !S16(d.cy)) return std::nullopt;
    if (!Field(d.menu) || !Field(d.cls)) return std::nullopt;
    d.titleOffset = pos_;
    if (!Str(d.title)) return std::nullopt;
    if (d.style & 0x40 /* DS_SETFONT */) {
      d.hasFont = true;
      if (!U16(d.pointSize)) return std::nullopt;
      if (d.extended && (!U16(d.weight) || !U8(d.italic) || !U8(d.charset))) return std::nullopt;
      if (!Str(d.face)) return std::nullopt;
    }
    for (uint16_t i = 0; i < d.count; ++i) {
      pos_ = (pos_ + 3) & ~size_t{3};
      DialogItem it;
      it.offset = pos_;
      if (d.extended) {
        if (!U32(it.helpId) || !U32(it.exStyle) || !U32(it.style)) return std::nullopt;
      } else if (!U32(it.style) || !U32(it.exStyle)) {
        return std::nullopt;
      }
      if (!S16(it.x) || !S16(it.y) || !S16(it.cx) || !S16(it.cy)) return std::nullopt;
      if (d.extended) {
        if (!U32(it.id)) return std::nullopt;
      } else {
        uint16_t id;
        if (!U16(id)) return std::nullopt;
        it.id = id;
      }
      if (!Field(it.cls) || !Field(it.text) || !U16(it.extra)) return std::nullopt;
      if (it.extra) pos_ += it.extra;
      d.items.push_back(std::move(it));
    }
    d.end = pos_;
    return d;
  }

 private:
  uint16_t U16At(size_t at) const { return static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8)); }
  bool U8(uint8_t& v) {
    if (pos_ + 1 > size_) return false;
    v = p_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (pos_ + 2 > size_) return false;
    v = U16At(pos_);
    pos_ += 2;
    return true;
  }
  bool S16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool Str(std::u16string& s) {
    for (uint16_t c; U16(c);) {
      if (c == 0) return true;
      s += static_cast<char16_t>(c);
    }
    return false;
  }
  bool Field(NameOrOrdinal& f) {
    uint16_t first;
    if (pos_ + 2 > size_) return false;
    first = U16At(pos_);
    if (first == 0) {
      pos_ += 2;
      return true;
    }
    f.present = true;
    if (first == 0xFFFF) {
      pos_ += 2;
      f.isOrdinal = true;
      return U16(f.ordinal);
    }
    return Str(f.text);
  }

  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace velq::test
