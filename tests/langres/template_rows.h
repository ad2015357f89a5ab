// The langres template suites' common means: a template read from a library with the tests' own
// template reader, each control as one row (id, class, text, place, style), the rows that a
// listed template and a storage-dialog list expect, and the checks that hold across every
// template of a library (string texts, spinner buddies, scroll-bar value texts, one group per
// radio run). The two families differ in the names of the custom control classes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_template_table.h"
#include "tests/platform/resources/dialog_reader.h"

namespace velq::langres::test {

using velq::test::Dialog;
using velq::test::DialogItem;
using velq::test::DialogReader;

constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBoxAtom = 0x83, kScrollBarAtom = 0x84,
                   kComboBoxAtom = 0x85;

// The custom classes of a family's property-sheet module.
struct Classes {
  const char16_t* image;
  const char16_t* spinner;
};
inline constexpr Classes kFamilyAClasses = {u"Velq2t3_IMAGE", u"Velq2t3_SPINNER"};
inline constexpr Classes kFamilyBClasses = {u"Velq5t3_IMAGE", u"Velq5t3_SPINNER"};

// A kind's window class and default style, as resource scripts define the control statements.
struct KindInfo {
  uint16_t atom;          // 0: the class is named
  const char16_t* name;   // the custom classes of the property-sheet module
  uint32_t style;         // beyond WS_CHILD | WS_VISIBLE
};

inline KindInfo Info(Kind k, const Classes& classes) {
  switch (k) {
    case kImage: return {0, classes.image, 0};
    case kSpinner: return {0, classes.spinner, 0};
    case kLText: return {kStatic, nullptr, SS_LEFT | WS_GROUP};
    case kRText: return {kStatic, nullptr, SS_RIGHT | WS_GROUP};
    case kCText: return {kStatic, nullptr, SS_CENTER | WS_GROUP};
    case kPushButton: return {kButton, nullptr, BS_PUSHBUTTON | WS_TABSTOP};
    case kDefPushButton: return {kButton, nullptr, BS_DEFPUSHBUTTON | WS_TABSTOP};
    case kCheckBox: return {kButton, nullptr, BS_CHECKBOX | WS_TABSTOP};
    case kAutoCheckBox: return {kButton, nullptr, BS_AUTOCHECKBOX | WS_TABSTOP};
    case kAutoRadioButton: return {kButton, nullptr, BS_AUTORADIOBUTTON | WS_TABSTOP};
    case kGroupBox: return {kButton, nullptr, BS_GROUPBOX};
    case kEditText: return {kEdit, nullptr, ES_LEFT | WS_BORDER | WS_TABSTOP};
    case kComboBox: return {kComboBoxAtom, nullptr, CBS_SIMPLE | WS_TABSTOP};
    case kListBox: return {kListBoxAtom, nullptr, LBS_NOTIFY | WS_BORDER};
    case kScrollBar: return {kScrollBarAtom, nullptr, SBS_HORZ};
  }
  return {};
}

inline std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One control as a row: id, class, text, place, style.
inline std::string Row(uint32_t id, const std::string& cls, const std::u16string& text, int x, int y, int cx, int cy,
                       uint32_t style) {
  std::ostringstream o;
  o << static_cast<int16_t>(id) << " " << cls << " \"" << Narrow(text) << "\" " << x << "," << y << " " << cx << "x"
    << cy << " style 0x" << std::hex << style;
  return o.str();
}

inline std::string ClassOf(const DialogItem& it) {
  if (!it.cls.present) return "<none>";
  if (it.cls.isOrdinal) {
    std::ostringstream o;
    o << "atom 0x" << std::hex << it.cls.ordinal;
    return o.str();
  }
  return Narrow(it.cls.text);
}

inline std::string ClassOf(Kind k, const Classes& classes) {
  KindInfo info = Info(k, classes);
  if (info.name) return Narrow(info.name);
  std::ostringstream o;
  o << "atom 0x" << std::hex << info.atom;
  return o.str();
}

inline std::u16string TextOf(const DialogItem& it) {
  if (!it.text.present) return u"";
  if (it.text.isOrdinal) return u"<ordinal>";
  return it.text.text;
}

inline std::vector<std::string> Rows(const Dialog& d) {
  std::vector<std::string> rows;
  for (const DialogItem& it : d.items)
    rows.push_back(Row(it.id, ClassOf(it), TextOf(it), it.x, it.y, it.cx, it.cy, it.style));
  return rows;
}

// Radio groups: the first button of a run of consecutive auto radio buttons and the first control
// after the run start a group, so that each run is a group of its own.
inline std::vector<bool> GroupStarts(const std::vector<Kind>& kinds) {
  std::vector<bool> starts(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    bool radio = kinds[i] == kAutoRadioButton;
    bool afterRadio = i > 0 && kinds[i - 1] == kAutoRadioButton;
    starts[i] = radio != afterRadio;
  }
  return starts;
}

struct Expected {
  int id;
  Kind kind;
  std::u16string text;
  int x, y, cx, cy;
  uint32_t style;
};

inline std::vector<std::string> Rows(const std::vector<Expected>& items, const Classes& classes) {
  std::vector<Kind> kinds;
  for (const Expected& e : items) kinds.push_back(e.kind);
  std::vector<bool> group = GroupStarts(kinds);
  std::vector<std::string> rows;
  for (size_t i = 0; i < items.size(); ++i) {
    const Expected& e = items[i];
    uint32_t style = WS_CHILD | WS_VISIBLE | Info(e.kind, classes).style | e.style | (group[i] ? WS_GROUP : 0);
    rows.push_back(Row(static_cast<uint32_t>(e.id), ClassOf(e.kind, classes), e.text, e.x, e.y, e.cx, e.cy, style));
  }
  return rows;
}

inline std::vector<Expected> ListedItems(const Template& t) {
  std::vector<Expected> items;
  for (size_t i = 0; i < t.count; ++i) {
    const Item& r = t.items[i];
    items.push_back({r.id, r.kind, r.text, r.x, r.y, r.cx, r.cy, r.style});
  }
  return items;
}

// A storage dialog from its list: every control 1 x 1 at 0,0 unless the extras give it a text or
// a place; an edit followed by its spinner, neither placed, is the hidden pair.
template <size_t N, size_t M>
std::vector<Expected> StorageItems(const StorageItem (&order)[N], const StorageExtra (&extras)[M]) {
  std::vector<Expected> items;
  for (const StorageItem& s : order) items.push_back({s.id, s.kind, u"", 0, 0, 1, 1, 0});
  std::set<int> placed;
  for (const StorageExtra& x : extras) {
    for (Expected& e : items) {
      if (e.id != x.id) continue;
      e.text = x.text;
      if (x.placed) {
        e.x = x.x, e.y = x.y, e.cx = x.cx, e.cy = x.cy;
        placed.insert(e.id);
      }
    }
  }
  for (size_t i = 1; i < items.size(); ++i) {
    Expected& edit = items[i - 1];
    Expected& spin = items[i];
    if (edit.kind != kEditText || spin.kind != kSpinner || placed.count(edit.id) || placed.count(spin.id)) continue;
    edit.x = 0, edit.y = 0, edit.cx = -11, edit.cy = 1;
    spin.x = -11, spin.y = 0, spin.cx = 12, spin.cy = 1;
  }
  return items;
}

// The template's bytes through FindResourceW, LoadResource and SizeofResource.
inline std::string TemplateBytes(HMODULE module, int id) {
  HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!r) return "";
  DWORD size = SizeofResource(module, r);
  const void* p = LockResource(LoadResource(module, r));
  if (!p || size == 0) return "";
  return std::string(static_cast<const char*>(p), size);
}

inline std::optional<Dialog> ReadTemplate(HMODULE module, int id) {
  std::string bytes = TemplateBytes(module, id);
  if (bytes.empty()) return std::nullopt;
  auto d = DialogReader(bytes.data(), bytes.size()).Read();
  if (d && d->end > bytes.size()) return std::nullopt;
  return d;
}

inline void ExpectHeader(const Dialog& d, const Template& t, size_t count) {
  EXPECT_FALSE(d.extended);
  EXPECT_EQ(d.style, t.style) << std::hex << d.style;
  EXPECT_EQ(d.exStyle, 0u);
  EXPECT_EQ(d.count, count);
  EXPECT_EQ(d.cx, t.cx);
  EXPECT_EQ(d.cy, t.cy);
  EXPECT_EQ(Narrow(d.title), Narrow(t.caption));
  EXPECT_FALSE(d.menu.present);
  EXPECT_FALSE(d.cls.present);
  EXPECT_TRUE(d.hasFont);
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_EQ(Narrow(d.face), "MS Shell Dlg");
}

inline void ExpectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    EXPECT_EQ(i < actual.size() ? actual[i] : "<no control>", i < expected.size() ? expected[i] : "<no control>")
        << "control " << i;
  }
}

// The standard form: no extended signature, the menu and class fields right after the 18-byte
// header and the caption after them, where the page code reads it; nothing after the last item.
inline void ExpectStandardForm(HMODULE module, int id, const char16_t* caption) {
  SCOPED_TRACE("template " + std::to_string(id));
  std::string bytes = TemplateBytes(module, id);
  ASSERT_GE(bytes.size(), 22u);
  auto word = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
  };
  EXPECT_FALSE(word(0) == 1 && word(2) == 0xFFFF) << "extended form";
  EXPECT_EQ(word(18), 0) << "menu";
  EXPECT_EQ(word(20), 0) << "class";
  std::u16string title;
  for (size_t at = 22; at + 1 < bytes.size() && word(at) != 0; at += 2) title += static_cast<char16_t>(word(at));
  EXPECT_EQ(Narrow(title), Narrow(caption));
  auto d = DialogReader(bytes.data(), bytes.size()).Read();
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->end, bytes.size());
}

// ---- what holds over all templates of a library

using Templates = std::vector<std::pair<int, Dialog>>;

// The library's templates under the template list's ids (both families carry the same ids).
inline Templates AllTemplates(HMODULE module) {
  Templates all;
  for (const Template& t : kTemplates) {
    auto d = ReadTemplate(module, t.id);
    EXPECT_TRUE(d.has_value()) << t.id;
    if (d) all.emplace_back(t.id, std::move(*d));
  }
  return all;
}

inline std::optional<unsigned> StringIdText(const std::u16string& s) {
  if (s.size() < 2 || s[0] != u'#') return std::nullopt;
  unsigned v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9' || v > 65535) return std::nullopt;
    v = v * 10 + (s[i] - u'0');
  }
  return v;
}

inline std::vector<long> Numbers(const std::u16string& s) {
  std::vector<long> out;
  std::string n = Narrow(s);
  std::istringstream in(n);
  for (std::string field; std::getline(in, field, ',');) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return {};
    out.push_back(std::stol(field));
  }
  return out;
}

inline const DialogItem* ItemById(const Dialog& d, uint32_t id) {
  for (const DialogItem& it : d.items)
    if (it.id == id) return &it;
  return nullptr;
}

// A "#<id>" text names a string of the library, or one of the ids that the storage dialog's
// labels name and the library lacks (7353-7383), which stay empty. Returns how many texts name
// a string.
inline size_t CheckStringTexts(HMODULE module, const Templates& all) {
  size_t named = 0;
  for (const auto& [id, d] : all) {
    std::vector<std::u16string> texts = {d.title};
    for (const DialogItem& it : d.items) texts.push_back(TextOf(it));
    for (const std::u16string& text : texts) {
      auto sid = StringIdText(text);
      if (!sid) continue;
      ++named;
      LPCWSTR p = nullptr;
      int n = LoadStringW(module, *sid, reinterpret_cast<LPWSTR>(&p), 0);
      if (*sid >= 7353 && *sid <= 7383) {
        EXPECT_EQ(n, 0) << "template " << id << " names " << *sid << ", which the library should lack";
      } else {
        EXPECT_GT(n, 0) << "template " << id << " names the missing string " << *sid;
      }
    }
  }
  return named;
}

// A spinner's text is minimum, maximum, step, decimals, deferred flag and the id of its buddy,
// which is an edit control of the same template. Returns the number of spinners.
inline size_t CheckSpinnerBuddies(const Templates& all, const Classes& classes) {
  size_t spinners = 0;
  for (const auto& [id, d] : all) {
    for (const DialogItem& it : d.items) {
      if (it.cls.isOrdinal || it.cls.text != classes.spinner) continue;
      ++spinners;
      std::vector<long> n = Numbers(TextOf(it));
      EXPECT_EQ(n.size(), 6u) << "template " << id << " spinner " << it.id << " \"" << Narrow(TextOf(it)) << "\"";
      if (n.size() != 6) continue;
      EXPECT_LE(n[0], n[1]) << "template " << id << " spinner " << it.id;
      const DialogItem* buddy = ItemById(d, static_cast<uint32_t>(n[5]));
      EXPECT_NE(buddy, nullptr) << "template " << id << " spinner " << it.id << " names " << n[5];
      if (!buddy) continue;
      EXPECT_TRUE(buddy->cls.isOrdinal && buddy->cls.ordinal == kEdit)
          << "template " << id << " spinner " << it.id << " buddy " << n[5];
    }
  }
  return spinners;
}

// A scroll bar with a parameter list names its value text (the fourth field), a static of its
// template. Returns the (template, scroll bar, value text) triples found.
inline std::vector<std::vector<long>> CheckScrollBarValueTexts(const Templates& all) {
  std::vector<std::vector<long>> found;
  for (const auto& [id, d] : all) {
    for (const DialogItem& it : d.items) {
      if (!it.cls.isOrdinal || it.cls.ordinal != kScrollBarAtom || TextOf(it).empty()) continue;
      std::vector<long> n = Numbers(TextOf(it));
      EXPECT_EQ(n.size(), 9u) << "template " << id << " scroll bar " << it.id;
      if (n.size() != 9) continue;
      const DialogItem* value = ItemById(d, static_cast<uint32_t>(n[3]));
      EXPECT_NE(value, nullptr) << "template " << id << " scroll bar " << it.id << " names " << n[3];
      if (!value) continue;
      EXPECT_TRUE(value->cls.isOrdinal && value->cls.ordinal == kStatic);
      found.push_back({id, static_cast<long>(it.id), n[3]});
    }
  }
  return found;
}

// Each run of consecutive auto radio buttons is one group of its own: its first button starts a
// group, no other button of the run does, and the control after the run starts the next one, so
// that a click in one run leaves the others alone. Returns the number of runs.
inline size_t CheckRadioRuns(const Templates& all) {
  size_t runs = 0;
  for (const auto& [id, d] : all) {
    auto radio = [&](size_t i) {
      const DialogItem& it = d.items[i];
      return it.cls.isOrdinal && it.cls.ordinal == kButton && (it.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    };
    for (size_t i = 0; i < d.items.size(); ++i) {
      if (!radio(i) || (i > 0 && radio(i - 1))) continue;
      ++runs;
      size_t end = i;
      while (end < d.items.size() && radio(end)) ++end;
      EXPECT_TRUE(d.items[i].style & WS_GROUP) << "template " << id << ": run from " << d.items[i].id;
      for (size_t j = i + 1; j < end; ++j) {
        EXPECT_FALSE(d.items[j].style & WS_GROUP) << "template " << id << ": " << d.items[j].id << " splits its run";
      }
      if (end < d.items.size()) {
        EXPECT_TRUE(d.items[end].style & WS_GROUP) << "template " << id << ": " << d.items[end].id << " joins the run";
      }
    }
  }
  return runs;
}

}  // namespace velq::langres::test
