// The dialog templates of Velq2t1.DLL, found through the layer's resource lookups and read with
// the tests' own template reader, against the template list (velq2t1_template_table.h): each
// header and each control as one row, the storage dialog's controls in order, the standard form
// of every template, and what holds across them (string texts, spinner buddies, scroll-bar value
// texts, one group per radio run).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_library.h"
#include "tests/langres/velq2t1_template_table.h"
#include "tests/platform/resources/dialog_reader.h"

namespace velq::langres::test {
namespace {

using velq::test::Dialog;
using velq::test::DialogItem;
using velq::test::DialogReader;

constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBoxAtom = 0x83, kScrollBarAtom = 0x84,
                   kComboBoxAtom = 0x85;

// A kind's window class and default style, as resource scripts define the control statements.
struct KindInfo {
  uint16_t atom;          // 0: the class is named
  const char16_t* name;   // the custom classes of the property-sheet module
  uint32_t style;         // beyond WS_CHILD | WS_VISIBLE
};

KindInfo Info(Kind k) {
  switch (k) {
    case kImage: return {0, u"Velq2t3_IMAGE", 0};
    case kSpinner: return {0, u"Velq2t3_SPINNER", 0};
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

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One control as a row: id, class, text, place, style.
std::string Row(uint32_t id, const std::string& cls, const std::u16string& text, int x, int y, int cx, int cy,
                uint32_t style) {
  std::ostringstream o;
  o << static_cast<int16_t>(id) << " " << cls << " \"" << Narrow(text) << "\" " << x << "," << y << " " << cx << "x"
    << cy << " style 0x" << std::hex << style;
  return o.str();
}

std::string ClassOf(const DialogItem& it) {
  if (!it.cls.present) return "<none>";
  if (it.cls.isOrdinal) {
    std::ostringstream o;
    o << "atom 0x" << std::hex << it.cls.ordinal;
    return o.str();
  }
  return Narrow(it.cls.text);
}

std::string ClassOf(Kind k) {
  KindInfo info = Info(k);
  if (info.name) return Narrow(info.name);
  std::ostringstream o;
  o << "atom 0x" << std::hex << info.atom;
  return o.str();
}

std::u16string TextOf(const DialogItem& it) {
  if (!it.text.present) return u"";
  if (it.text.isOrdinal) return u"<ordinal>";
  return it.text.text;
}

std::vector<std::string> Rows(const Dialog& d) {
  std::vector<std::string> rows;
  for (const DialogItem& it : d.items)
    rows.push_back(Row(it.id, ClassOf(it), TextOf(it), it.x, it.y, it.cx, it.cy, it.style));
  return rows;
}

// Radio groups: the first button of a run of consecutive auto radio buttons and the first control
// after the run start a group, so that each run is a group of its own.
std::vector<bool> GroupStarts(const std::vector<Kind>& kinds) {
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

std::vector<std::string> Rows(const std::vector<Expected>& items) {
  std::vector<Kind> kinds;
  for (const Expected& e : items) kinds.push_back(e.kind);
  std::vector<bool> group = GroupStarts(kinds);
  std::vector<std::string> rows;
  for (size_t i = 0; i < items.size(); ++i) {
    const Expected& e = items[i];
    uint32_t style = WS_CHILD | WS_VISIBLE | Info(e.kind).style | e.style | (group[i] ? WS_GROUP : 0);
    rows.push_back(Row(static_cast<uint32_t>(e.id), ClassOf(e.kind), e.text, e.x, e.y, e.cx, e.cy, style));
  }
  return rows;
}

std::vector<Expected> ListedItems(const Template& t) {
  std::vector<Expected> items;
  for (size_t i = 0; i < t.count; ++i) {
    const Item& r = t.items[i];
    items.push_back({r.id, r.kind, r.text, r.x, r.y, r.cx, r.cy, r.style});
  }
  return items;
}

std::vector<Expected> StorageItems() {
  std::vector<Expected> items;
  for (const StorageItem& s : kStorageOrder) items.push_back({s.id, s.kind, u"", 0, 0, 1, 1, 0});
  std::set<int> placed;
  for (const StorageExtra& x : kStorageExtras) {
    for (Expected& e : items) {
      if (e.id != x.id) continue;
      e.text = x.text;
      if (x.placed) {
        e.x = x.x, e.y = x.y, e.cx = x.cx, e.cy = x.cy;
        placed.insert(e.id);
      }
    }
  }
  // An edit followed by its spinner, neither placed: the hidden pair.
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
std::string TemplateBytes(int id) {
  HRSRC r = FindResourceW(Library(), MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!r) return "";
  DWORD size = SizeofResource(Library(), r);
  const void* p = LockResource(LoadResource(Library(), r));
  if (!p || size == 0) return "";
  return std::string(static_cast<const char*>(p), size);
}

std::optional<Dialog> ReadTemplate(int id) {
  std::string bytes = TemplateBytes(id);
  if (bytes.empty()) return std::nullopt;
  auto d = DialogReader(bytes.data(), bytes.size()).Read();
  if (d && d->end > bytes.size()) return std::nullopt;
  return d;
}

class Velq2t1Templates : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Library(), nullptr) << LibraryPath(); }
};

void ExpectHeader(const Dialog& d, const Template& t, size_t count) {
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

void ExpectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    EXPECT_EQ(i < actual.size() ? actual[i] : "<no control>", i < expected.size() ? expected[i] : "<no control>")
        << "control " << i;
  }
}

TEST_F(Velq2t1Templates, EachTemplateAsListed) {
  for (const Template& t : kTemplates) {
    if (!t.items) continue;
    SCOPED_TRACE("template " + std::to_string(t.id));
    auto d = ReadTemplate(t.id);
    ASSERT_TRUE(d.has_value());
    ExpectHeader(*d, t, t.count);
    ExpectRows(Rows(*d), Rows(ListedItems(t)));
  }
}

TEST_F(Velq2t1Templates, StorageDialogAsListed) {
  const Template& t = *std::find_if(std::begin(kTemplates), std::end(kTemplates),
                                    [](const Template& x) { return x.id == 1500; });
  auto d = ReadTemplate(1500);
  ASSERT_TRUE(d.has_value());
  std::vector<Expected> items = StorageItems();
  ExpectHeader(*d, t, items.size());
  ExpectRows(Rows(*d), Rows(items));
  // The list's own order: ids 1501 to 1596 without a gap.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, 1501 + static_cast<int>(i));
}

// The standard form: no extended signature, the menu and class fields right after the 18-byte
// header and the caption after them, where the page code reads it; nothing after the last item.
TEST_F(Velq2t1Templates, EveryTemplateInTheStandardForm) {
  for (const Template& t : kTemplates) {
    SCOPED_TRACE("template " + std::to_string(t.id));
    std::string bytes = TemplateBytes(t.id);
    ASSERT_GE(bytes.size(), 22u);
    auto word = [&](size_t at) {
      return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    EXPECT_FALSE(word(0) == 1 && word(2) == 0xFFFF) << "extended form";
    EXPECT_EQ(word(18), 0) << "menu";
    EXPECT_EQ(word(20), 0) << "class";
    std::u16string caption;
    for (size_t at = 22; at + 1 < bytes.size() && word(at) != 0; at += 2) caption += static_cast<char16_t>(word(at));
    EXPECT_EQ(Narrow(caption), Narrow(t.caption));
    auto d = DialogReader(bytes.data(), bytes.size()).Read();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->end, bytes.size());
  }
}

// ---- what holds over all templates

std::vector<std::pair<int, Dialog>> AllTemplates() {
  std::vector<std::pair<int, Dialog>> all;
  for (const Template& t : kTemplates) {
    auto d = ReadTemplate(t.id);
    EXPECT_TRUE(d.has_value()) << t.id;
    if (d) all.emplace_back(t.id, std::move(*d));
  }
  return all;
}

std::optional<unsigned> StringIdText(const std::u16string& s) {
  if (s.size() < 2 || s[0] != u'#') return std::nullopt;
  unsigned v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9' || v > 65535) return std::nullopt;
    v = v * 10 + (s[i] - u'0');
  }
  return v;
}

std::vector<long> Numbers(const std::u16string& s) {
  std::vector<long> out;
  std::string n = Narrow(s);
  std::istringstream in(n);
  for (std::string field; std::getline(in, field, ',');) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return {};
    out.push_back(std::stol(field));
  }
  return out;
}

const DialogItem* ItemById(const Dialog& d, uint32_t id) {
  for (const DialogItem& it : d.items)
    if (it.id == id) return &it;
  return nullptr;
}

// A "#<id>" text names a string of the library, or one of the ids that the storage dialog's
// labels name and the library lacks (7353-7383), which stay empty.
TEST_F(Velq2t1Templates, StringTextsNameStringsOfTheLibrary) {
  size_t named = 0;
  for (const auto& [id, d] : AllTemplates()) {
    std::vector<std::u16string> texts = {d.title};
    for (const DialogItem& it : d.items) texts.push_back(TextOf(it));
    for (const std::u16string& text : texts) {
      auto sid = StringIdText(text);
      if (!sid) continue;
      ++named;
      LPCWSTR p = nullptr;
      int n = LoadStringW(Library(), *sid, reinterpret_cast<LPWSTR>(&p), 0);
      if (*sid >= 7353 && *sid <= 7383) {
        EXPECT_EQ(n, 0) << "template " << id << " names " << *sid << ", which the library should lack";
      } else {
        EXPECT_GT(n, 0) << "template " << id << " names the missing string " << *sid;
      }
    }
  }
  EXPECT_GT(named, 100u);
}

// A spinner's text is minimum, maximum, step, decimals, deferred flag and the id of its buddy,
// which is an edit control of the same template.
TEST_F(Velq2t1Templates, SpinnerBuddiesAreEditsOfTheirTemplate) {
  size_t spinners = 0;
  for (const auto& [id, d] : AllTemplates()) {
    for (const DialogItem& it : d.items) {
      if (it.cls.isOrdinal || it.cls.text != u"Velq2t3_SPINNER") continue;
      ++spinners;
      std::vector<long> n = Numbers(TextOf(it));
      ASSERT_EQ(n.size(), 6u) << "template " << id << " spinner " << it.id << " \"" << Narrow(TextOf(it)) << "\"";
      EXPECT_LE(n[0], n[1]) << "template " << id << " spinner " << it.id;
      const DialogItem* buddy = ItemById(d, static_cast<uint32_t>(n[5]));
      ASSERT_NE(buddy, nullptr) << "template " << id << " spinner " << it.id << " names " << n[5];
      EXPECT_TRUE(buddy->cls.isOrdinal && buddy->cls.ordinal == kEdit)
          << "template " << id << " spinner " << it.id << " buddy " << n[5];
    }
  }
  EXPECT_EQ(spinners, 16u);
}

// A scroll bar with a parameter list names its value text (the fourth field), a static of its
// template: the storage dialog's 1534 shows its value in 1535.
TEST_F(Velq2t1Templates, ScrollBarValueTextsExist) {
  bool storage = false;
  for (const auto& [id, d] : AllTemplates()) {
    for (const DialogItem& it : d.items) {
      if (!it.cls.isOrdinal || it.cls.ordinal != kScrollBarAtom || TextOf(it).empty()) continue;
      std::vector<long> n = Numbers(TextOf(it));
      ASSERT_EQ(n.size(), 9u) << "template " << id << " scroll bar " << it.id;
      const DialogItem* value = ItemById(d, static_cast<uint32_t>(n[3]));
      ASSERT_NE(value, nullptr) << "template " << id << " scroll bar " << it.id << " names " << n[3];
      EXPECT_TRUE(value->cls.isOrdinal && value->cls.ordinal == kStatic);
      if (id == 1500 && it.id == 1534 && n[3] == 1535) storage = true;
    }
  }
  EXPECT_TRUE(storage);
}

// Each run of consecutive auto radio buttons is one group of its own: its first button starts a
// group, no other button of the run does, and the control after the run starts the next one, so
// that a click in one run leaves the others alone.
TEST_F(Velq2t1Templates, EachRadioRunIsOneGroup) {
  size_t runs = 0;
  for (const auto& [id, d] : AllTemplates()) {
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
  // 1000 (two runs), 3500, 4000, 7500 and the storage dialog's four.
  EXPECT_EQ(runs, 9u);
}

}  // namespace
}  // namespace velq::langres::test
