// The dialog templates of Velq5t1.DLL, read with the tests' own template reader, against family
// A's template list with family B's changes (velq5t1_template_deltas.h): the sub-dialogs under
// their family-B ids with every control id moved into the new range (1, 2, 300 and -1 kept, the
// spinners' buddies moved with their edits), the controls that family B moves, resizes or
// renumbers, family B's class names, and its own storage dialog; then what holds across every
// template as in family A.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/langres/template_rows.h"
#include "tests/langres/velq2t1_library.h"
#include "tests/langres/velq2t1_template_table.h"
#include "tests/langres/velq5t1_library.h"
#include "tests/langres/velq5t1_template_deltas.h"
#include "tests/support/scratch_dir.h"

namespace velq::langres::test {
namespace {

// The ids that the UI core handles by number (OK, Cancel, Defaults) and the statics' -1.
bool KeptId(int id) { return id == 1 || id == 2 || id == 300 || id == -1; }

int Moved(int id, int from, int to) { return KeptId(id) ? id : id - from + to; }

// A spinner names its buddy in its last field, which moves with the buddy.
std::u16string MovedSpinnerText(const std::u16string& text, int from, int to) {
  std::vector<long> n = Numbers(text);
  if (n.size() != 6) return text;
  std::string s;
  for (size_t i = 0; i < 5; ++i) s += std::to_string(n[i]) + ",";
  s += std::to_string(Moved(static_cast<int>(n[5]), from, to));
  return std::u16string(s.begin(), s.end());
}

// Family B's controls of a template: family A's counterpart renumbered, then family B's deltas.
std::vector<Expected> FamilyBItems(const Template& a, int b, std::set<const Delta*>& applied) {
  std::vector<Expected> items;
  for (const Expected& e : ListedItems(a)) {
    Expected m = e;
    m.id = Moved(e.id, a.id, b);
    if (e.kind == kSpinner) m.text = MovedSpinnerText(e.text, a.id, b);
    items.push_back(m);
  }
  // Each delta replaces the control that has its counterpart's id before any delta is applied.
  std::vector<Expected> renumbered = items;
  for (const Delta& d : kDeltas) {
    if (d.templateId != b) continue;
    auto at = std::find_if(renumbered.begin(), renumbered.end(),
                           [&](const Expected& e) { return e.id == d.counterpart; });
    EXPECT_NE(at, renumbered.end()) << "template " << b << " has no control " << d.counterpart << " to change";
    if (at == renumbered.end()) continue;
    const Item& r = d.item;
    items[static_cast<size_t>(at - renumbered.begin())] = {r.id, r.kind, r.text, r.x, r.y, r.cx, r.cy, r.style};
    EXPECT_TRUE(applied.insert(&d).second);
  }
  return items;
}

class Velq5t1Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FamilyBLibrary(), nullptr) << FamilyBLibraryPath();
    ASSERT_NE(Library(), nullptr) << LibraryPath();
  }
};

// Every template but the storage dialog: family A's header and controls, renumbered where the
// template is, with the deltas in their places; every delta finds its control.
TEST_F(Velq5t1Templates, EachTemplateAsFamilyAsWithFamilyBsChanges) {
  std::set<const Delta*> applied;
  for (const Template& a : kTemplates) {
    if (!a.items) continue;
    int b = FamilyBTemplate(a.id);
    SCOPED_TRACE("template " + std::to_string(b) + " (family A " + std::to_string(a.id) + ")");
    auto d = ReadTemplate(FamilyBLibrary(), b);
    ASSERT_TRUE(d.has_value());
    ExpectHeader(*d, a, a.count);
    ExpectRows(Rows(*d), Rows(FamilyBItems(a, b, applied), kFamilyBClasses));
  }
  EXPECT_EQ(applied.size(), std::size(kDeltas)) << "a delta names a template that was not checked";
}

// The storage dialog 2500 is its own list of 96 controls: family A's size and caption, ids 2501
// to 2596 in order, 2528 the check box and 2529 the combo box the model data binds, the scroll
// bar 2533 with its value text 2534.
TEST_F(Velq5t1Templates, StorageDialogAsItsOwnList) {
  const Template& a = *std::find_if(std::begin(kTemplates), std::end(kTemplates),
                                    [](const Template& x) { return x.id == kFamilyAStorage; });
  auto d = ReadTemplate(FamilyBLibrary(), kFamilyBStorage);
  ASSERT_TRUE(d.has_value());
  std::vector<Expected> items = StorageItems(kStorageOrderB, kStorageExtrasB);
  ASSERT_EQ(items.size(), 96u);
  ExpectHeader(*d, a, items.size());
  ExpectRows(Rows(*d), Rows(items, kFamilyBClasses));
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, 2501 + static_cast<int>(i));

  const DialogItem* check = ItemById(*d, 2528);
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->cls.IsOrdinal(kButton) && (check->style & BS_TYPEMASK) == BS_AUTOCHECKBOX);
  const DialogItem* list = ItemById(*d, 2529);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->cls.IsOrdinal(kComboBoxAtom));
  const DialogItem* scroll = ItemById(*d, 2533);
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->cls.IsOrdinal(kScrollBarAtom));
  EXPECT_EQ(Narrow(TextOf(*scroll)), "10,400,10,2534,0,0,0,0,37");
}

// Each renumbered sub-dialog and the storage dialog hold only ids of their new range besides 1,
// 2, 300 and -1, which they carry exactly as family A's counterpart does; the renumbered
// sub-dialogs hold family A's other ids, each moved by the same distance as its template.
TEST_F(Velq5t1Templates, RenumberedDialogsKeepTheirIdsInTheirRanges) {
  std::vector<std::pair<int, int>> pairs = {{kFamilyAStorage, kFamilyBStorage}};
  for (const Renumbered& r : kRenumbered) pairs.emplace_back(r.familyA, r.familyB);
  for (const auto& [from, to] : pairs) {
    SCOPED_TRACE("template " + std::to_string(to) + " (family A " + std::to_string(from) + ")");
    auto a = ReadTemplate(Library(), from);
    auto b = ReadTemplate(FamilyBLibrary(), to);
    ASSERT_TRUE(a.has_value() && b.has_value());
    std::multiset<int> keptA, keptB, movedA, ownB;
    for (const DialogItem& it : a->items) {
      int id = static_cast<int16_t>(it.id);
      (KeptId(id) ? keptA : movedA).insert(KeptId(id) ? id : Moved(id, from, to));
    }
    for (const DialogItem& it : b->items) {
      int id = static_cast<int16_t>(it.id);
      if (KeptId(id)) {
        keptB.insert(id);
        continue;
      }
      ownB.insert(id);
      EXPECT_TRUE(id > to && id < to + 100) << id << " outside " << to << "'s range";
    }
    EXPECT_EQ(keptB, keptA);
    if (from != kFamilyAStorage) {
      EXPECT_EQ(ownB, movedA);
    }
  }
}

// Every image and spinner control names family B's class; no template, and nothing in the file,
// names a class of family A.
TEST_F(Velq5t1Templates, NoFamilyAClassNameLeft) {
  size_t custom = 0;
  for (const auto& [id, d] : AllTemplates(FamilyBLibrary())) {
    for (const DialogItem& it : d.items) {
      ASSERT_TRUE(it.cls.present) << "template " << id << " control " << it.id;
      if (it.cls.isOrdinal) continue;
      ++custom;
      EXPECT_TRUE(it.cls.text == kFamilyBClasses.image || it.cls.text == kFamilyBClasses.spinner)
          << "template " << id << " control " << it.id << " class " << Narrow(it.cls.text);
      EXPECT_EQ(Narrow(TextOf(it)).find("Velq2t"), std::string::npos) << "template " << id << " control " << it.id;
    }
  }
  EXPECT_GT(custom, 0u);

  std::string bytes = velq::test::ReadFileBytes(FamilyBLibraryPath());
  ASSERT_FALSE(bytes.empty());
  std::string wide;
  for (char c : std::string("Velq2t3_")) wide += std::string{c, '\0'};
  EXPECT_EQ(bytes.find("Velq2t3_"), std::string::npos);
  EXPECT_EQ(bytes.find(wide), std::string::npos);
}

TEST_F(Velq5t1Templates, EveryTemplateInTheStandardForm) {
  for (const Template& a : kTemplates) ExpectStandardForm(FamilyBLibrary(), FamilyBTemplate(a.id), a.caption);
}

// What holds across family A's templates holds across family B's: string texts name strings of
// the library, spinners name edits of their template, the storage dialog's scroll bar 2533
// names its value text 2534, and each radio run is a group of its own, the storage dialog's
// included.
TEST_F(Velq5t1Templates, WhatHoldsAcrossTheTemplates) {
  Templates all = AllTemplates(FamilyBLibrary());
  EXPECT_GT(CheckStringTexts(FamilyBLibrary(), all), 0u);
  EXPECT_GT(CheckSpinnerBuddies(all, kFamilyBClasses), 0u);
  auto bars = CheckScrollBarValueTexts(all);
  EXPECT_NE(std::find(bars.begin(), bars.end(), std::vector<long>{kFamilyBStorage, 2533, 2534}), bars.end());
  EXPECT_GT(CheckRadioRuns(all), 0u);
}

}  // namespace
}  // namespace velq::langres::test
