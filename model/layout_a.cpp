// The tables derived from this build's layout: `Meanings` and the setting-id table.
#include <algorithm>
#include <array>

#include "model/meanings.h"
#include "model/setting_ids.h"
#include "model/valueref.h"

using velq::model::kLayout;

// A constexpr object at namespace scope has internal linkage unless an extern declaration precedes
// it, so this keeps the table linkable from the model records that point to it.
extern const std::array<MEANINGSENTRY, kMeaningsEntries> kMeaningsTable;
constexpr std::array<MEANINGSENTRY, kMeaningsEntries> kMeaningsTable = velq::model::BuildMeanings<kMeaningsEntries>(kLayout);
const MEANINGSENTRY* const Meanings = kMeaningsTable.data();

namespace {

// Every setting constant names the field of the same name, which carries that id.
#define VELQ_CHECK_SETTING(name, id)                                                                        \
  static_assert(kLayout.IndexOf(#name) < kLayout.count && kLayout.fields[kLayout.IndexOf(#name)].settingId == (id), \
                "setting " #name);                                                                                \
  static_assert(kLayout.IndexOfSetting(id) == kLayout.IndexOf(#name), "setting id " #id);
// Each constant is checked from name to id and from the id back to the same row, so a renamed
// field or a moved id stops the build.
VELQ_SETTING_IDS(VELQ_CHECK_SETTING)
#undef VELQ_CHECK_SETTING

consteval size_t CountSettingFields() {
  size_t n = 0;
  for (size_t i = 0; i < kLayout.count; ++i)
    if (kLayout.fields[i].settingId != 0) ++n;
  return n;
}
// Covers the other direction: a field given a setting id without a matching constant makes the
// counts differ.
static_assert(CountSettingFields() == velq::model::setting::kCount, "every setting field has a constant");

struct SettingRef {
  INT id;
  VALUEREF ref;
};

consteval std::array<SettingRef, velq::model::setting::kCount> BuildSettingRefs() {
  std::array<SettingRef, velq::model::setting::kCount> t{};
  for (size_t i = 0; i < t.size(); ++i) {
    const INT id = velq::model::setting::kAll[i];
    // The binary search below depends on strictly ascending ids, which also rules out duplicates.
    // In a consteval function, reaching a throw is a compile error.
    if (i > 0 && velq::model::setting::kAll[i - 1] >= id) throw "setting ids must ascend";
    const size_t row = kLayout.IndexOfSetting(id);
    if (row >= kLayout.count) throw "setting without a field";
    t[i] = {id, kLayout.RefOf(kLayout.fields[row])};
  }
  return t;
}
constexpr auto kSettingRefs = BuildSettingRefs();

}  // namespace

INT ModelGetOffsetUICB(INT settingId) {
  // Finds the first entry not below settingId. An id that falls in a gap lands on its successor,
  // hence the equality test; an unknown id yields 0.
  const auto it = std::lower_bound(kSettingRefs.begin(), kSettingRefs.end(), settingId,
                                   [](const SettingRef& s, INT id) { return s.id < id; });
  return it != kSettingRefs.end() && it->id == settingId ? it->ref : 0;
}
