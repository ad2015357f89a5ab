// The dialog templates of Velq2t1.DLL, found through the layer's resource lookups and read with
// the tests' own template reader, against the template list (velq2t1_template_table.h): each
// header and each control as one row, the storage dialog's controls in order, the standard form
// of every template, and what holds across them (string texts, spinner buddies, scroll-bar value
// texts, one group per radio run).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/langres/template_rows.h"
#include "tests/langres/velq2t1_library.h"
#include "tests/langres/velq2t1_template_table.h"

namespace velq::langres::test {
namespace {

class Velq2t1Templates : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Library(), nullptr) << LibraryPath(); }
};

TEST_F(Velq2t1Templates, EachTemplateAsListed) {
  for (const Template& t : kTemplates) {
    if (!t.items) continue;
    SCOPED_TRACE("template " + std::to_string(t.id));
    auto d = ReadTemplate(Library(), t.id);
    ASSERT_TRUE(d.has_value());
    ExpectHeader(*d, t, t.count);
    ExpectRows(Rows(*d), Rows(ListedItems(t), kFamilyAClasses));
  }
}

TEST_F(Velq2t1Templates, StorageDialogAsListed) {
  const Template& t = *std::find_if(std::begin(kTemplates), std::end(kTemplates),
                                    [](const Template& x) { return x.id == 1500; });
  auto d = ReadTemplate(Library(), 1500);
  ASSERT_TRUE(d.has_value());
  std::vector<Expected> items = StorageItems(kStorageOrder, kStorageExtras);
  ExpectHeader(*d, t, items.size());
  ExpectRows(Rows(*d), Rows(items, kFamilyAClasses));
  // The list's own order: ids 1501 to 1596 without a gap.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, 1501 + static_cast<int>(i));
}

TEST_F(Velq2t1Templates, EveryTemplateInTheStandardForm) {
  for (const Template& t : kTemplates) ExpectStandardForm(Library(), t.id, t.caption);
}

TEST_F(Velq2t1Templates, StringTextsNameStringsOfTheLibrary) {
  EXPECT_GT(CheckStringTexts(Library(), AllTemplates(Library())), 100u);
}

TEST_F(Velq2t1Templates, SpinnerBuddiesAreEditsOfTheirTemplate) {
  EXPECT_EQ(CheckSpinnerBuddies(AllTemplates(Library()), kFamilyAClasses), 16u);
}

// The storage dialog's scroll bar 1534 shows its value in 1535.
TEST_F(Velq2t1Templates, ScrollBarValueTextsExist) {
  auto found = CheckScrollBarValueTexts(AllTemplates(Library()));
  EXPECT_NE(std::find(found.begin(), found.end(), std::vector<long>{1500, 1534, 1535}), found.end());
}

TEST_F(Velq2t1Templates, EachRadioRunIsOneGroup) {
  // 1000 (two runs), 3500, 4000, 7500 and the storage dialog's four.
  EXPECT_EQ(CheckRadioRuns(AllTemplates(Library())), 9u);
}

}  // namespace
}  // namespace velq::langres::test
