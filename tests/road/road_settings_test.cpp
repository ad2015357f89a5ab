// The job-finishing settings that an application on a family-A printer reaches, each recorded
// through the road (with the test hand-off module and with the real printer interface DLL), with
// its record 4 checked field by field.
#include <filesystem>

#include "tests/road/road_fixture.h"

namespace {

using velq::test::RoadDc;
using namespace velq::journal;
using Fields = std::map<std::string, uint32_t>;

using RoadSettingsTest = velq::test::WithEitherUi<velq::test::RoadTest>;

// Record 4 of a job without a layout: the record's defaults (cells row by row, the pages in
// order, full scale, new sheets at paper and orientation changes, the model's placement) and the
// default rotation record.
Fields Plain() {
  Fields f;
  for (const Field& x : layout::kJobFinish) f[std::string(x.name)] = 0;
  for (const auto& [k, v] : Fields{{"wLayoutType", 1}, {"wPageLayoutKind", 1}, {"wPageOrder", 1},
                                   {"wScalePercent", 100}, {"wPageChangeMode", 0x101}, {"wPosition", 0x24},
                                   {"wRotKind", 3}})
    f[k] = v;
  return f;
}

// An N-up record: the layout, the rotation the model's QueryRotation answers (portrait sheets
// for portrait pages unless the cells are wider than high) and the first border entry's marks.
Fields Nup(uint32_t columns, uint32_t rows, bool sideways) {
  Fields f = Plain();
  for (const auto& [k, v] : Fields{{"wLayoutType", 3}, {"wNupColumns", columns}, {"wNupRows", rows},
                                   {"wJobFinishFlags", 0x240}, {"wRotKind", 1}, {"wRotPortrait", sideways ? 2u : 1u},
                                   {"wRotLandscape", sideways ? 1u : 2u}, {"bRotFlip3", 1}, {"wRotMode", 1},
                                   {"wRotPortrait2", 1}, {"wRotLandscape2", 2}, {"wAnglePortrait", 90},
                                   {"wAngleLandscape", 90}, {"wBorderMarks", 21}})
    f[k] = v;
  return f;
}

Fields With(Fields f, const Fields& more) {
  for (const auto& [k, v] : more) f[k] = v;
  return f;
}

TEST_P(RoadSettingsTest, EachReachableSettingIsRecordedWithItsRecordFour) {
  const struct {
    const char* what;
    std::vector<velq::print::Assignment> options;
    Fields want;
  } cases[] = {
      {"2-up", {{"iMultiImage", "1"}, {"iRotationRule", "0"}}, Nup(1, 2, true)},
      {"9-up with separator lines",
       {{"iMultiImage", "5"}, {"fMultiSeparatorLines", "1"}},
       With(Nup(3, 3, false), {{"wJobFinishFlags", 0x240 | 0x80 | 0x800}, {"wBorderKind", 0x101}, {"wLineStyle", 2},
                               {"wLineWidth", 1}, {"wBorderExtraLeft", 20}, {"wBorderExtraTop", 30},
                               {"wBorderExtraRight", 20}, {"wBorderExtraBottom", 30}})},
      {"reverse order", {{"iMultiImage", "1"}, {"PrintOrder", "1"}}, With(Nup(1, 2, true), {{"wPageOrder", 3}})},
      {"odd pages", {{"iMultiImage", "1"}, {"PrintOrder", "2"}}, With(Nup(1, 2, true), {{"wPageOrder", 4}})},
      {"fit to the paper", {{"iPageSizeCheckBox", "1"}},
       With(Plain(), {{"wLayoutType", 2}, {"wJobFinishFlags", 0x200}})},
      {"character substitution alone", {{"fEnableCharSubst", "1"}}, Plain()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> dm = Devmode(c.options);
    ASSERT_FALSE(dm.empty());
    const int paper = reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize;
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(dm)};
      ASSERT_NE(dc.hdc, nullptr);
      PrintBoxes(dc.hdc, 3);
    }
    const std::string path = HandedJournal();
    ASSERT_FALSE(path.empty()) << "the job recorded";
    const std::vector<uint8_t> file = Bytes(path);
    EXPECT_EQ(velq::test::JournalLint(file, true), "");
    Journal j;
    ParseError err;
    ASSERT_TRUE(OpenJournal(file, j, &err)) << err.rule << " " << err.detail;
    std::vector<SummaryPage> pages;
    ASSERT_TRUE(ReadPageSummary(j, pages, nullptr, &err)) << err.rule;
    ASSERT_EQ(pages.size(), 3u);
    for (const SummaryPage& p : pages) EXPECT_EQ(p.entry.paperSize, paper) << "page " << p.entry.pageNo;
    const Fields got = Record4(j);
    for (const auto& [k, v] : c.want) EXPECT_EQ(got.at(k), v) << k;
    std::filesystem::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Ui, RoadSettingsTest, ::testing::Bool(), velq::test::UiName);

}  // namespace
