// The device-font list of a PDEV: from the model's font library and the installed-font database,
// in order; DEVINFO's fonts; malformed databases and glyph sets; the glyph sets of two PDEVs at
// once; the fonts a job used in its trailer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev_fonts.h"
#include "tests/pscore/text/device_font_fixture.h"

namespace velq::pscore::test {
namespace {

using velq::test::Bytes;
using velq::test::HostileDataBase;
namespace setting = velq::model::setting;

std::vector<std::string> Names(PDEV* pdev) {
  std::vector<std::string> names;
  for (INT i = 1; i <= pdev->cDeviceFonts; ++i) {
    const DeviceFont* f = DeviceFontOf(pdev, static_cast<ULONG>(i));
    names.push_back(f != nullptr ? f->szName : "<none>");
  }
  return names;
}

TEST_F(DeviceFontTest, WithoutLibraryAndDataBaseThereAreNoDeviceFonts) {
  DEVINFO info{};
  PDEV* pdev = Enable(nullptr, nullptr, &info);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(info.cFonts, 0u);
  EXPECT_EQ(info.lfAnsiVarFont.lfFaceName[0], 0);
  const DHPDEV d = reinterpret_cast<DHPDEV>(pdev);
  // The 7 lets the check for 0 below prove that the failed query wrote the id.
  ULONG_PTR id = 7;
  // The last error is cleared before each failing call, so the code read afterwards comes from
  // that call and not from an earlier one.
  SetLastError(0);
  EXPECT_EQ(pdlQueryFont(d, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(id, 0u);
  for (ULONG mode : {QFT_KERNPAIRS, QFT_GLYPHSET}) {
    SetLastError(0);
    EXPECT_EQ(pdlQueryFontTree(d, 0, 1, mode, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Built by hand because there are no metrics to make a font object from. Number 1 is the lowest
  // a font can have, so it already lies past the end of an empty list.
  FONTOBJ pfo{};
  pfo.iFace = 1;
  pfo.flFontType = DEVICE_FONTTYPE;
  SetLastError(0);
  EXPECT_EQ(pdlQueryFontData(d, &pfo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HGLYPH g = 'A';
  USHORT w = 0;
  SetLastError(0);
  EXPECT_FALSE(pdlQueryAdvanceWidths(d, &pfo, QAW_GETWIDTHS, &g, &w, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The library supplies fonts 1 to 4 and the database continues with 5 and 6. Names are not merged:
// Times-Roman and Courier each appear twice, once from each source.
TEST_F(DeviceFontTest, LibraryFontsComeFirstThenTheDataBaseInFileOrder) {
  UseLibrary();
  // These two names stand in the opposite order to the library's, so sorting or matching by name
  // would change the expected list.
  UseDataBase(velq::test::BuildFontDataBase({Record("Times-Roman", 2048), Record("Courier", 2048)}));
  DEVINFO info{};
  PDEV* pdev = Enable(nullptr, nullptr, &info);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Names(pdev), (std::vector<std::string>{"Helvetica", "Helvetica-Bold", "Courier", "Times-Roman",
                                                   "Times-Roman", "Courier"}));
  EXPECT_EQ(pdev->cResourceFonts, 4);
  EXPECT_EQ(pdev->fontState.cInstalledFonts, 2);
  EXPECT_EQ(info.cFonts, 6u);
  // Fonts 2 and 5 lie on either side of the boundary: with four library fonts, 5 is the first that
  // comes from the database.
  EXPECT_FALSE(DeviceFontOf(pdev, 2)->fInstalled);
  EXPECT_TRUE(DeviceFontOf(pdev, 5)->fInstalled);

  // The three default fonts: 10 points at the unit resolution.
  const LONG height = -((10 * UnitResolution(pdev) + 36) / 72);
  // The pitch byte joins a family and a pitch: 0x31 is FF_MODERN with FIXED_PITCH, 0x22 is
  // FF_SWISS with VARIABLE_PITCH. The default font is expected to carry no face name.
  struct Expect {
    const LOGFONTW* f;
    BYTE pitch;
    const char16_t* face;
  } fonts[] = {{&info.lfDefaultFont, 0x31, u""}, {&info.lfAnsiVarFont, 0x22, u"Helvetica"},
               {&info.lfAnsiFixFont, 0x31, u"Courier"}};
  for (const Expect& e : fonts) {
    // Adding 36, half of 72, rounds to the nearest unit: at 600 units per inch (6000 + 36) / 72
    // gives 83, so the height would be -83. A negative lfHeight asks for the character height, not
    // the cell height.
    EXPECT_EQ(e.f->lfHeight, height);
    EXPECT_EQ(e.f->lfWeight, 400);
    EXPECT_EQ(e.f->lfPitchAndFamily, e.pitch);
    EXPECT_EQ(e.f->lfCharSet, 0);  // ANSI code page 1252: charset 0
    EXPECT_EQ(std::u16string(e.f->lfFaceName), std::u16string(e.face));
  }
}

// Answers code 25 alone, with a DWORD that has bits 0 and 2 set, which stand for sets 1 and 3. For
// other codes it returns 0 and leaves the output untouched.
INT_PTR SetsOneAndThree(_MCB*, void*, void*, INT code, void*, void* out) {
  if (code != 25) return 0;
  const DWORD mask = 0x5;
  std::memcpy(out, &mask, sizeof mask);
  return 1;
}

// Of the library's four fonts only Courier drops out. The others keep their order and the numbers
// close up, so Times-Roman is font 3 here and not 4.
TEST_F(DeviceFontTest, TheModelsFontSetsChooseTheLibraryFonts) {
  UseLibrary();
  mcb->pfnModelGenericCallBack = &SetsOneAndThree;
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Names(pdev), (std::vector<std::string>{"Helvetica", "Helvetica-Bold", "Times-Roman"}));
}

TEST_F(DeviceFontTest, DownloadingFontModeSetsPrinterFontsAndIgnoresTheDataBase) {
  UseDataBase(velq::test::BuildFontDataBase({Record("Courier", 2048)}));
  for (INT mode : {0, 1, 2}) {
    // A fresh image for each mode keeps the settings of one pass out of the next.
    std::vector<BYTE> image = DefaultImage();
    StoreSetting(image.data(), setting::fDownloadingFont, mode);
    // The 7 is neither of the values expected below, so reading back 0 or 1 shows that enabling
    // the PDEV replaced it.
    StoreSetting(image.data(), setting::fUsePrinterFonts, 7);
    // The merge takes the setting from the caller's DEVMODE into the job copy.
    PDEV* pdev = Enable(AsDevmode(image));
    ASSERT_NE(pdev, nullptr);
    // The expectations follow the value that reached the job's settings, not the mode asked for.
    // With 0 the one installed font is listed; with 1 or 2 the list is empty, and printer fonts
    // are on for 1 and off for 2.
    const INT downloading = GetSetting(Settings(pdev), setting::fDownloadingFont);
    if (downloading == 0) {
      EXPECT_EQ(pdev->cDeviceFonts, 1) << mode;
    } else {
      EXPECT_EQ(pdev->cDeviceFonts, 0) << mode;
      EXPECT_EQ(GetSetting(Settings(pdev), setting::fUsePrinterFonts), downloading != 2 ? 1 : 0) << mode;
    }
    Disable(pdev);
  }
}

// One kind of damage and the names that must survive it, in list order.
struct HostileCase {
  HostileDataBase kind;
  std::vector<std::string> fonts;
};

TEST_F(DeviceFontTest, AMalformedDataBaseMeansFewerFonts) {
  const Bytes good = velq::test::BuildFontDataBase(
      {Record("Helvetica", 2048), Record("Courier", 2048), Record("Times-Roman", 2048)});
  // Damage inside one record costs that record alone, and the walk goes on: a bad second record
  // still leaves Helvetica and Times-Roman. A zero size ends the walk after the first font, and a
  // looping link must not list a font twice.
  const HostileCase cases[] = {
      {HostileDataBase::kBadMagic, {}},
      {HostileDataBase::kZeroSize, {"Helvetica"}},
      {HostileDataBase::kLoopingNext, {"Helvetica", "Courier", "Times-Roman"}},
      {HostileDataBase::kPayloadPastEnd, {"Helvetica", "Times-Roman"}},
      {HostileDataBase::kIfiOffsetsPastEnd, {"Courier", "Times-Roman"}},
      {HostileDataBase::kNameNotPrintable, {"Helvetica", "Times-Roman"}},
      {HostileDataBase::kWidthsPastEnd, {"Courier", "Times-Roman"}},
      {HostileDataBase::kWidthTableCut, {"Courier", "Times-Roman"}},
      {HostileDataBase::kKernPastEnd, {"Helvetica", "Times-Roman"}},
      {HostileDataBase::kRecordSizeShort, {"Helvetica", "Times-Roman"}},
      {HostileDataBase::kTruncated, {"Helvetica", "Courier"}},
  };
  for (const HostileCase& c : cases) {
    // Each call writes a new numbered file and points the printer's value at it, so no case reads
    // the file of the one before.
    UseDataBase(velq::test::MakeHostileDataBase(good, c.kind));
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Names(pdev), c.fonts) << static_cast<int>(c.kind);
    // No library is in use, so the installed fonts must account for the whole list.
    EXPECT_EQ(CountInstalledFonts(pdev), static_cast<INT>(c.fonts.size())) << static_cast<int>(c.kind);
    Disable(pdev);
  }
}

// The length limit is tested from both sides: 79 characters are kept, 80 are not. The name with a
// tab and the empty name are dropped too.
TEST_F(DeviceFontTest, NamesThatCannotBeWrittenAsTheyAreAreSkipped) {
  std::vector<Bytes> records;
  for (const std::string& name : {std::string(79, 'N'), std::string(80, 'L'), std::string("Bad(Name"),
                                  std::string("Tab\tName"), std::string(""), std::string("Ok-Name")}) {
    // Only the name differs from a valid Courier record, so nothing else can be the reason for a
    // skip.
    velq::test::DeviceFontSpec spec = velq::test::UrwFontSpec("Courier", 2048);
    spec.name = name;
    records.push_back(velq::test::BuildDeviceFontRecord(spec));
  }
  UseDataBase(velq::test::BuildFontDataBase(records));
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // "(" is printable and no blank: the name is made safe where it is written as a name.
  EXPECT_EQ(Names(pdev), (std::vector<std::string>{std::string(79, 'N'), "Bad(Name", "Ok-Name"}));
}

TEST_F(DeviceFontTest, TinyAndHugeDataBases) {
  // A file shorter than the header, a file with no first record.
  for (size_t size : {size_t{0}, size_t{19}, size_t{20}}) {
    Bytes db(size, 0);
    // The tag fills bytes 16 to 19, so only the 20-byte file can hold it: a complete header with
    // nothing after it.
    if (size >= 20) std::memcpy(db.data() + 16, "FONT", 4);
    UseDataBase(db);
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->cDeviceFonts, 0) << size;
    Disable(pdev);
  }
  // 70,000 chained records: the walk stops at its limit, well inside the 16-bit count.
  velq::test::DeviceFontSpec small = velq::test::UrwFontSpec("Courier", 2048);
  // Without widths each of the 70,000 copies stays small. A 16-bit count that took them all would
  // wrap to 4,464.
  small.widthCount = 0;
  UseDataBase(velq::test::BuildRepeatedFontDataBase(velq::test::BuildDeviceFontRecord(small), 70000));
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->cDeviceFonts, kMaxInstalledFonts);
  EXPECT_EQ(pdev->fontState.cInstalledFonts, kMaxInstalledFonts);
}

TEST_F(DeviceFontTest, AFontDataBaseValueThatNamesNoFileGivesNoFonts) {
  // The value is set here directly because UseDataBase would create the file it names.
  const std::string missing = dir / "absent.db";
  std::u16string wide(missing.begin(), missing.end());
  WCHAR name[] = u"FontDataBase";
  ASSERT_EQ(SetPrinterDataW(printer->handle(), name, REG_SZ, reinterpret_cast<LPBYTE>(wide.data()),
                            static_cast<DWORD>((wide.size() + 1) * 2)),
            static_cast<DWORD>(ERROR_SUCCESS));
  // A missing file costs the fonts, not the PDEV, which must still be enabled.
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->cDeviceFonts, 0);
}

TEST(GlyphSetConversionTest, RunsBecomeNativeRunsWithTheirHandles) {
  // Each pair is a first character and a count: 0x20 to 0x22 and 0x100 to 0x101, five glyphs in
  // all. The handles equal the character codes, so the third handle of the first run is 0x22.
  const Bytes stored = velq::test::BuildStoredGlyphSet({{0x20, 3}, {0x100, 2}});
  FD_GLYPHSET* set = ConvertGlyphSet(stored.data(), stored.size());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cRuns, 2u);
  EXPECT_EQ(set->cGlyphsSupported, 5u);
  EXPECT_EQ(set->awcrun[0].wcLow, 0x20);
  EXPECT_EQ(set->awcrun[1].cGlyphs, 2);
  EXPECT_EQ(set->awcrun[0].phg[2], 0x22u);
  EXPECT_EQ(set->awcrun[1].phg[0], 0x100u);
  EXPECT_EQ(set->awcrun[1].phg[1], 0x101u);
  // The last run's handles must end within cjThis, so the handle arrays lie in the same block as
  // the set and one delete frees everything.
  EXPECT_LE(reinterpret_cast<BYTE*>(set->awcrun[1].phg + 2), reinterpret_cast<BYTE*>(set) + set->cjThis);
  // The caller owns the set and releases it as the BYTE array it was allocated as.
  delete[] reinterpret_cast<BYTE*>(set);
}

TEST(GlyphSetConversionTest, CountsThatDoNotFitTheResourceAreRefused) {
  const Bytes good = velq::test::BuildStoredGlyphSet({{0x20, 3}, {0x100, 2}});
  // Each case overwrites one value at offset "at" or passes a shorter size. The run count is at 12
  // and the runs start at 16, 8 bytes apart, so 16 + 8 + 2 is the glyph count of the second run.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t size;
  } cases[] = {
      {"runs past the end", 12, 1000, good.size()},
      {"no runs", 12, 0, good.size()},
      {"a run's glyphs past the end", 16 + 8 + 2, 0xFFFF, good.size()},
      {"handles cut off", 0, static_cast<uint32_t>(good.size()), good.size() - 4},
      {"header only", 0, 16, 15},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    // This count has only 16 bits; a 32-bit write would also change the two bytes after it.
    if (c.at == 16 + 8 + 2) {
      b[c.at] = 0xFF;
      b[c.at + 1] = 0xFF;
    } else {
      velq::test::WriteU32(b, c.at, c.value);
    }
    EXPECT_EQ(ConvertGlyphSet(b.data(), c.size), nullptr) << c.what;
  }
  EXPECT_EQ(ConvertGlyphSet(nullptr, 100), nullptr);
}

TEST_F(DeviceFontTest, GlyphSetsByCharacterSetAndTwoPdevsAtOnce) {
  UseLibrary();
  velq::test::DeviceFontSpec sjis = velq::test::UrwFontSpec("Courier", 2048);
  sjis.name = "Ryumin-Light";
  sjis.charset = SHIFTJIS_CHARSET;
  // Copied from the Shift-JIS font, so the two differ only in name and character set.
  velq::test::DeviceFontSpec hangul = sjis;
  hangul.name = "Batang";
  hangul.charset = HANGUL_CHARSET;
  UseDataBase(velq::test::BuildFontDataBase({velq::test::BuildDeviceFontRecord(sjis),
                                             velq::test::BuildDeviceFontRecord(hangul)}));
  PDEV* a = Enable();
  PDEV* b = Enable();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->cDeviceFonts, 6);
  const auto query = [](PDEV* p, ULONG face) {
    ULONG_PTR id = 0;
    return static_cast<FD_GLYPHSET*>(pdlQueryFontTree(reinterpret_cast<DHPDEV>(p), 0, face, QFT_GLYPHSET, &id));
  };
  // Latin fonts get the default set; the Shift-JIS font glyph set 1 of the library; Hangul
  // glyph set 5, which the library lacks: the default set.
  FD_GLYPHSET* latin = query(a, 1);
  EXPECT_EQ(latin, CoreState().lpDefaultGlyphSet);
  // Each thread fills a row of its own, so the results need no lock. Font 5 is not queried before
  // the threads start, so either PDEV may be the first to ask for its glyph set.
  FD_GLYPHSET* results[2][200] = {};
  std::thread ta([&] {
    for (auto& r : results[0]) r = query(a, 5);
  });
  std::thread tb([&] {
    for (auto& r : results[1]) r = query(b, 5);
  });
  // Both threads must have ended before the rows are read.
  ta.join();
  tb.join();
  FD_GLYPHSET* sjisSet = results[0][0];
  ASSERT_NE(sjisSet, nullptr);
  EXPECT_NE(sjisSet, CoreState().lpDefaultGlyphSet);
  EXPECT_EQ(sjisSet->cRuns, 2u);
  EXPECT_EQ(sjisSet->awcrun[1].wcLow, 0xFF61);
  EXPECT_EQ(sjisSet->awcrun[1].phg[0], 0xFF61u);
  // All 400 answers must be the same pointer: the two PDEVs share one converted set, and racing
  // first queries must not leave a second one in use.
  for (auto& row : results) {
    for (FD_GLYPHSET* r : row) ASSERT_EQ(r, sjisSet);
  }
  EXPECT_EQ(query(b, 6), CoreState().lpDefaultGlyphSet);
}

TEST_F(DeviceFontTest, TheTrailerListsTheDeviceFontsTheJobUsed) {
  UseLibrary();
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // Marked as 3, 1, 3, the fonts are expected once each and in list order: Helvetica is font 1,
  // Courier font 3.
  MarkDeviceFontUsed(pdev, 3);
  MarkDeviceFontUsed(pdev, 1);
  MarkDeviceFontUsed(pdev, 3);
  MarkDeviceFontUsed(pdev, 99);  // not a device font: nothing
  WriteFontComments(pdev, TRUE);
  const std::string out = Output(pdev);
  // The supplied-fonts line is part of the searched text, so a match also proves that no other
  // font follows Courier.
  EXPECT_NE(out.find("%%DocumentNeededFonts:\n%%+ Helvetica\n%%+ Courier\n%%DocumentSuppliedFonts:\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace velq::pscore::test
