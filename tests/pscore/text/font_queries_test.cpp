// The font queries of device fonts against values worked out by hand from the AFM metrics of the
// URW fonts, the font-management argument table, and the core's job-finishing check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/jobfinish.h"
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/escapes.h"
#include "pscore/actions/option_access.h"
#include "pscore/text/job_finish_check.h"
#include "tests/pscore/text/device_font_fixture.h"
#include "tests/support/font_builders.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Library fonts: 1 Helvetica, 2 Helvetica-Bold, 3 Courier, 4 Times-Roman (1000 units).
constexpr ULONG kHelvetica = 1;
constexpr ULONG kCourier = 3;

class FontQueryTest : public DeviceFontTest {
 protected:
  void SetUp() override {
    DeviceFontTest::SetUp();
    UseLibrary();
    pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    d = reinterpret_cast<DHPDEV>(pdev);
  }
  std::vector<USHORT> Widths(FONTOBJ* pfo, std::vector<HGLYPH> glyphs) {
    std::vector<USHORT> w(glyphs.size(), 0xAAAA);
    EXPECT_TRUE(pdlQueryAdvanceWidths(d, pfo, QAW_GETWIDTHS, glyphs.data(), w.data(), static_cast<ULONG>(w.size())));
    return w;
  }
  PDEV* pdev = nullptr;
  DHPDEV d = nullptr;
};

TEST_F(FontQueryTest, QueryFontAndKerningPairs) {
  ULONG_PTR id = 9;
  IFIMETRICS* ifi = pdlQueryFont(d, 0, kHelvetica, &id);
  ASSERT_NE(ifi, nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
  EXPECT_EQ(ifi->rclFontBox.top, 1075);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ifi) % alignof(IFIMETRICS), 0u);
  // The kerning pairs end with a zero entry; "A" "V" of Helvetica is -71 in the AFM.
  const auto* pairs = static_cast<FD_KERNINGPAIR*>(pdlQueryFontTree(d, 0, kHelvetica, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  size_t n = 0;
  bool av = false;
  for (; pairs[n].wcFirst != 0 || pairs[n].wcSecond != 0; ++n) {
    if (pairs[n].wcFirst == u'A' && pairs[n].wcSecond == u'V') av = pairs[n].fwdKern == -71;
  }
  EXPECT_EQ(n, DeviceFontOf(pdev, kHelvetica)->cKerningPairs);
  EXPECT_TRUE(av);
  SetLastError(0);
  EXPECT_EQ(pdlQueryFontTree(d, 0, kHelvetica, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (ULONG face : {0u, 5u, 0xFFFFFFFFu}) {
    SetLastError(0);
    EXPECT_EQ(pdlQueryFont(d, 0, face, &id), nullptr) << face;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(FontQueryTest, AdvanceWidthsAtOneToOneAndScaled) {
  // Helvetica "c" is 500 units, "A" 667; glyph 0 has no width. 28.4 at 1:1.
  FONTOBJ* helv = DeviceFontObject(pdev, kHelvetica, 1.0f);
  EXPECT_EQ(Widths(helv, {'c', 0, 'A'}), (std::vector<USHORT>{8000, 0, 10672}));
  // 24 pixels per em: T(4096, 0) = 98.304 pixels = 1573 in 28.4; 500 units are 12 pixels, 667 are
  // 16.008 (256), Courier's 600 are 14.4 (224).
  FONTOBJ* helv24 = DeviceFontObject(pdev, kHelvetica, 0.024f);
  EXPECT_EQ(Widths(helv24, {'c', 'A'}), (std::vector<USHORT>{192, 256}));
  FONTOBJ* cour24 = DeviceFontObject(pdev, kCourier, 0.024f);
  EXPECT_EQ(Widths(cour24, {'i', 'W', 'c'}), (std::vector<USHORT>{224, 224, 224}));
  // Far above 4,096 pixels the width stays at the largest 16-bit value instead of wrapping.
  FONTOBJ* huge = DeviceFontObject(pdev, kCourier, 10.0f);
  EXPECT_EQ(Widths(huge, {'c'}), (std::vector<USHORT>{0xFFFF}));
  // No glyphs: TRUE; another mode: ERROR_INVALID_PARAMETER.
  EXPECT_TRUE(pdlQueryAdvanceWidths(d, helv, QAW_GETWIDTHS, nullptr, nullptr, 0));
  HGLYPH g = 'c';
  USHORT w = 0;
  SetLastError(0);
  EXPECT_FALSE(pdlQueryAdvanceWidths(d, helv, 2, &g, &w, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FontQueryTest, GlyphMetrics) {
  FONTOBJ* helv = DeviceFontObject(pdev, kHelvetica, 1.0f);
  GLYPHDATA gd{};
  EXPECT_EQ(pdlQueryFontData(d, helv, QFD_GLYPHANDBITMAP, 'c', &gd, nullptr, 0), 0);
  EXPECT_EQ(gd.hg, static_cast<HGLYPH>('c'));
  EXPECT_EQ(gd.fxD, 8000);
  EXPECT_EQ(gd.fxAB, 8000);
  EXPECT_EQ(gd.fxA, 0);
  EXPECT_EQ(gd.fxInkTop, 1075 * 16);
  EXPECT_EQ(gd.fxInkBottom, -299 * 16);
  EXPECT_EQ(gd.ptqD.x.HighPart, 8000);
  EXPECT_EQ(gd.ptqD.y.HighPart, 0);
  EXPECT_EQ(gd.ptqD.x.LowPart, 0u);
  // Courier "W" at 24 pixels per em: 14.4 pixels, rounded to 14 (224); the box 933 / -317 units
  // are 22.392 and 7.608 pixels (358.272 and 121.728 in 28.4, rounded to pixels 352 and -128).
  FONTOBJ* cour = DeviceFontObject(pdev, kCourier, 0.024f);
  EXPECT_EQ(pdlQueryFontData(d, cour, QFD_GLYPHANDBITMAP, 'W', &gd, nullptr, 0), 0);
  EXPECT_EQ(gd.fxD, 224);
  EXPECT_EQ(gd.ptqD.x.HighPart, 224);
  EXPECT_EQ(gd.fxInkTop, 352);
  EXPECT_EQ(gd.fxInkBottom, -128);
  EXPECT_EQ(pdlQueryFontData(d, cour, QFD_GLYPHANDBITMAP, 'W', nullptr, nullptr, 0), 0);
  EXPECT_EQ(pdlQueryFontData(d, cour, 2, 'W', &gd, nullptr, 0), -1);
}

TEST_F(FontQueryTest, MaxExtentsOfAProportionalAndAFixedPitchFont) {
  EXPECT_EQ(pdlQueryFontData(d, DeviceFontObject(pdev, kHelvetica, 1.0f), QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  FD_DEVICEMETRICS m{};
  ASSERT_EQ(pdlQueryFontData(d, DeviceFontObject(pdev, kHelvetica, 1.0f), QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
  EXPECT_FLOAT_EQ(m.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(m.pteBase.y, 0.0f);
  EXPECT_FLOAT_EQ(m.pteSide.y, -1.0f);
  EXPECT_EQ(m.fxMaxAscender, 1075 * 16);
  EXPECT_EQ(m.fxMaxDescender, 299 * 16);
  EXPECT_EQ(m.cxMax, 1015u * 16);  // "@", the widest of the font
  EXPECT_EQ(m.lD, 0);
  // An em of 1000 pixels: the internal leading is 1075 + 299 - 1000 = 374 pixels, more than the
  // 4 points of external leading, so no extra external leading.
  EXPECT_EQ(m.lNonLinearIntLeading, 374 * 16);
  EXPECT_EQ(m.lNonLinearExtLeading, 0);
  EXPECT_EQ(m.ptlUnderline1.y, 151);
  EXPECT_EQ(m.ptlULThickness.y, 50);
  EXPECT_EQ(m.ptlSOThickness.y, 50);
  EXPECT_EQ(m.ptlStrikeOut.y, -262);

  // Courier at 24 pixels per em: constant width 14.4 pixels; a fixed-pitch font has no leading and
  // its descent is 1000 - 933 = 67 units (1.608 pixels: 25.728, rounded 32).
  ASSERT_EQ(pdlQueryFontData(d, DeviceFontObject(pdev, kCourier, 0.024f), QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
  EXPECT_EQ(m.cxMax, 230u);  // 14.4 pixels in 28.4, rounded
  EXPECT_EQ(m.lD, 230);
  EXPECT_EQ(m.fxMaxAscender, 352);
  EXPECT_EQ(m.fxMaxDescender, 32);
  EXPECT_EQ(m.lNonLinearIntLeading, 0);
  EXPECT_EQ(m.lNonLinearExtLeading, 0);
  EXPECT_EQ(m.ptlUnderline1.y, 2);  // 91 units: 2.184 pixels
  // A buffer too small for the record is refused.
  SetLastError(0);
  EXPECT_EQ(pdlQueryFontData(d, DeviceFontObject(pdev, kCourier, 1.0f), QFD_MAXEXTENTS, 0, nullptr, &m, 100), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FontQueryTest, ScaledHelveticaLeading) {
  // 24 pixels per em: e = 24; p = MulDiv(24, 72, R) points; a Swiss font up to 12 points has 2
  // points of external leading; the internal leading is MulDiv(374, 24, 1000) = 9 pixels.
  FD_DEVICEMETRICS m{};
  ASSERT_EQ(pdlQueryFontData(d, DeviceFontObject(pdev, kHelvetica, 0.024f), QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
  const INT r = UnitResolution(pdev);
  ASSERT_GE(r, 144);  // so that 24 pixels are at most 12 points
  EXPECT_EQ(m.lNonLinearIntLeading, 9 * 16);
  const LONG external = (2 * r + 36) / 72;
  EXPECT_EQ(m.lNonLinearExtLeading, external > 9 ? (external - 9) * 16 : 0);
}

class FontManagementTest : public FontQueryTest {
 protected:
  void SetUp() override {
    FontQueryTest::SetUp();
    StoreSetting(JobCopy(pdev), setting::fPassThrough, 1);
    surface.dhpdev = d;
  }
  ULONG Call(FONTOBJ* pfo, ULONG mode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return pdlFontManagement(&surface, pfo, mode, cjIn, pvIn, cjOut, pvOut);
  }
  static velq::test::FontObjectBuilder TrueTypeFont() {
    return velq::test::FontObjectBuilder::TrueTypeFile(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"),
                                                       velq::test::FontObjectBuilder::Upright(24));
  }
  SURFOBJ surface{};
};

TEST_F(FontManagementTest, TheArgumentTable) {
  FONTOBJ* helv = DeviceFontObject(pdev, kHelvetica, 1.0f);
  FONTOBJ& outside = *OutsideFontObject(pdev, 9);
  velq::test::FontObjectBuilder tt = TrueTypeFont();
  FONTOBJ& truetype = *tt.get();
  BYTE big[2048] = {};
  BYTE small[51] = {};
  DWORD four = 1;
  struct Case {
    const char* what;
    FONTOBJ* pfo;
    ULONG mode, cjIn;
    PVOID pvIn;
    ULONG cjOut;
    PVOID pvOut;
    ULONG result;
    DWORD error;  // 0: not looked at
  } cases[] = {
      {"256 copies the metrics", helv, GETEXTENDEDTEXTMETRICS, 0, nullptr, 52, big, TRUE, 0},
      {"256 into 51 bytes", helv, GETEXTENDEDTEXTMETRICS, 0, nullptr, sizeof small, small, FALSE, ERROR_INVALID_PARAMETER},
      {"256 without a buffer", helv, GETEXTENDEDTEXTMETRICS, 0, nullptr, 52, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"256 of no font", &outside, GETEXTENDEDTEXTMETRICS, 0, nullptr, 52, big, FALSE, ERROR_INVALID_PARAMETER},
      {"256 of a TrueType font", &truetype, GETEXTENDEDTEXTMETRICS, 0, nullptr, 52, big, FALSE, ERROR_INVALID_PARAMETER},
      {"513 without a buffer", helv, GETFACENAME, 0, nullptr, 0, nullptr, TRUE, 0},
      {"513 of no font", &outside, GETFACENAME, 0, nullptr, 80, big, FALSE, ERROR_INVALID_PARAMETER},
      {"514 with a short map", helv, DOWNLOADFACE, 4, &four, 0, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"514 with no map and pvIn", helv, DOWNLOADFACE, 0, &four, 0, nullptr, TRUE, 0},
      {"514 with a whole map", helv, DOWNLOADFACE, 1028, big, 0, nullptr, TRUE, 0},
      {"514 of no font", &outside, DOWNLOADFACE, 0, nullptr, 0, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"515 of a device font", helv, 515, 4, &four, 4, big, 0, ERROR_INVALID_PARAMETER},
      {"516 of a device font", helv, 516, 0, nullptr, 2048, big, 0, ERROR_INVALID_PARAMETER},
      {"516 without a buffer", &truetype, 516, 0, nullptr, 2048, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"517 without input", helv, 517, 0, nullptr, 0, nullptr, 0, 0},
      {"518 without output", helv, 518, 4, &four, 0, nullptr, 0xFFFFFFFFu, 0},
      {"518 with 3 bytes in", helv, 518, 3, &four, 160, big, 0xFFFFFFFFu, 0},
      {"519", helv, 519, 0, nullptr, 0, nullptr, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Call(c.pfo, c.mode, c.cjIn, c.pvIn, c.cjOut, c.pvOut), c.result) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
  }
  for (BYTE b : small) ASSERT_EQ(b, 0) << "51-byte buffer written";
}

TEST_F(FontManagementTest, TrueTypeFontsThroughTheDownloadModes) {
  velq::test::FontObjectBuilder font = TrueTypeFont();
  FONTOBJ& tt = *font.get();
  BYTE out[2048] = {};
  DWORD dest = 3;
  // A map shorter than its 1028 bytes is refused before the font is looked at.
  SetLastError(0);
  EXPECT_EQ(Call(&tt, DOWNLOADFACE, 4, &dest, 0, nullptr), static_cast<ULONG>(FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 515 checks its arguments first: a short output, then a short input (whose DWORD it reads).
  SetLastError(0);
  EXPECT_EQ(Call(&tt, 515, 4, &dest, 3, out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(Call(&tt, 515, 2, &dest, 4, out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Before a descriptor is built, 516 has nothing to copy; after, it copies the size 515 gave.
  EXPECT_EQ(Call(&tt, 516, 0, nullptr, sizeof out, out), 0u);
  DWORD size = 0;
  EXPECT_EQ(Call(&tt, 515, 4, &dest, 4, &size), static_cast<ULONG>(TRUE));
  ASSERT_GT(size, 100u);
  ASSERT_LE(size, sizeof out);
  EXPECT_EQ(Call(&tt, 516, 0, nullptr, sizeof out, out), size);
  // From +8 on the block is a record of the installed-font database, as that database is read.
  DeviceFont* record = ParseDeviceFontRecord(out + 8, size - 8, TRUE);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->szName, "DejaVu_Sans");
  EXPECT_EQ(record->cWidths, 256u);
  EXPECT_EQ(record->lpWidths['A'], 1401);  // DejaVu Sans's advance of A in its 2048 units
  EXPECT_EQ(std::u16string(FaceNameOf(record->lpIfi)), u"DejaVu Sans");
  FreeDeviceFont(record);
  // While the PDEV is being disabled nothing can be sent: the answer is 0, and the download that
  // could not go out leaves no descriptor (the last one is gone too).
  pdev->out.dwJobFlags |= kJobDisabling;
  EXPECT_EQ(Call(&tt, 515, 4, &dest, 4, &size), 0u);
  pdev->out.dwJobFlags &= ~kJobDisabling;
  EXPECT_EQ(Call(&tt, 516, 0, nullptr, sizeof out, out), 0u);
  // 517 names the soft font in the job's settings.
  EXPECT_EQ(Call(&tt, 517, 4, &dest, 0, nullptr), static_cast<ULONG>(TRUE));
  EXPECT_EQ(JobCopy(pdev)->iSoftFontDest, 3);
  EXPECT_EQ(JobCopy(pdev)->iSoftFontID, 1);
  EXPECT_STREQ(JobCopy(pdev)->szFontName, "DejaVu_Sans");
  // A TrueType font's PostScript name is its generated short name.
  CHAR name[80] = {};
  EXPECT_EQ(Call(&tt, GETFACENAME, 0, nullptr, sizeof name, name), static_cast<ULONG>(TRUE));
  EXPECT_STREQ(name, "DejaVu_Sans");
}

TEST_F(FontManagementTest, ADescriptorIsCopiedOnlyIntoABufferThatHoldsIt) {
  velq::test::FontObjectBuilder font = TrueTypeFont();
  FONTOBJ& tt = *font.get();
  // A descriptor block as the download leaves it: the magic, then the size.
  auto* block = static_cast<BYTE*>(CoreHeapAlloc(64));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 64);
  const DWORD magic = 0xE1110235u, size = 64;
  std::memcpy(block, &magic, 4);
  std::memcpy(block + 4, &size, 4);
  pdev->fontState.lpFontDescriptor = block;
  BYTE out[64] = {};
  EXPECT_EQ(Call(&tt, 516, 0, nullptr, 63, out), 0u);
  EXPECT_EQ(out[8], 0);
  EXPECT_EQ(Call(&tt, 516, 0, nullptr, 64, out), 64u);
  EXPECT_EQ(std::memcmp(out, block, 64), 0);
}

TEST_F(FontManagementTest, FaceNamesAndMetrics) {
  FONTOBJ* cour = DeviceFontObject(pdev, kCourier, 1.0f);
  CHAR name[80];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(Call(cour, GETFACENAME, 0, nullptr, sizeof name, name), static_cast<ULONG>(TRUE));
  EXPECT_STREQ(name, "Courier");
  EXPECT_EQ(Call(cour, GETFACENAME, 0, nullptr, 4, name), static_cast<ULONG>(TRUE));
  EXPECT_STREQ(name, "Cou");
  EXPECT_EQ(pdev->gs.sEmHeight, 1000);
  EXTTEXTMETRIC etm{};
  EXPECT_EQ(Call(cour, GETEXTENDEDTEXTMETRICS, 0, nullptr, sizeof etm, &etm), static_cast<ULONG>(TRUE));
  EXPECT_EQ(etm.emMasterUnits, 1000);
  // 518 names device fonts above the installed count: here every library font.
  WCHAR wide[80];
  DWORD n = kCourier;
  EXPECT_EQ(Call(cour, 518, 4, &n, sizeof wide, wide), 8u * 2);
  EXPECT_EQ(std::u16string(wide), u"Courier");
  EXPECT_EQ(Call(cour, 518, 4, &n, 6, wide), 3u * 2);  // what fits 6 bytes: "Co" and the NUL
  EXPECT_EQ(std::u16string(wide), u"Co");
  n = 5;
  EXPECT_EQ(Call(cour, 518, 4, &n, sizeof wide, wide), 0xFFFFFFFFu);
}

TEST_F(FontQueryTest, FontEscapesAnswerNothingWithoutPassThrough) {
  SURFOBJ surface{};
  surface.dhpdev = d;
  StoreSetting(JobCopy(pdev), setting::fPassThrough, 0);
  FONTOBJ* helv = DeviceFontObject(pdev, kHelvetica, 1.0f);
  BYTE out[64] = {};
  for (ULONG mode : {GETEXTENDEDTEXTMETRICS, GETFACENAME, DOWNLOADFACE}) {
    EXPECT_EQ(pdlFontManagement(&surface, helv, mode, 0, nullptr, sizeof out, out), 0u) << mode;
  }
}

TEST_F(FontQueryTest, DownloadFaceWhileRecordingSendsNothing) {
  SURFOBJ surface{};
  surface.dhpdev = d;
  StoreSetting(JobCopy(pdev), setting::fPassThrough, 1);
  pdev->header.iJobFinishType = JOBFINISH_RECORDED;
  DWORD four = 0;
  EXPECT_EQ(pdlFontManagement(&surface, nullptr, DOWNLOADFACE, 4, &four, 0, nullptr), static_cast<ULONG>(TRUE));
}

// The job-finishing check.
DWORD gNupAnswer = 1;
BOOL AnswerNup(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  if (code != 4) return FALSE;
  DWORD block[2];
  std::memcpy(block, data, sizeof block);
  block[1] = gNupAnswer;
  std::memcpy(data, block, sizeof block);
  return TRUE;
}

TEST_F(FontQueryTest, JobFinishCheckTakesNupOffWhenTheModelSaysSo) {
  auto check = reinterpret_cast<PFN_PDLCHECKJOBFINISH>(table->apfnSlots[CORE_SLOT_CHECKJOBFINISH]);
  ASSERT_EQ(check, &pdlCheckJobFinish);
  mcb->pfnModelJobFinishCallBack = &AnswerNup;
  std::vector<BYTE> image = DefaultImage();
  auto* dm = reinterpret_cast<_CDEVMODE*>(image.data());
  struct Case {
    WORD flags;
    DWORD answer;
    INT downloading;
    BOOL result;
    WORD flagsAfter, layoutAfter, columnsAfter;
  } cases[] = {
      {JFREC_NUP | JFREC_BORDERS | JFREC_COLLATE, 0, 0, FALSE, JFREC_COLLATE, JFLAYOUT_PLAIN, 0},
      {JFREC_NUP | JFREC_BORDERS, 1, 0, TRUE, JFREC_NUP | JFREC_BORDERS, JFLAYOUT_NUP, 2},
      {JFREC_NUP, 1, 1, FALSE, JFREC_NUP, JFLAYOUT_NUP, 2},
      {JFREC_COLLATE, 0, 0, TRUE, JFREC_COLLATE, JFLAYOUT_NUP, 2},
      {JFREC_COLLATE, 0, 2, FALSE, JFREC_COLLATE, JFLAYOUT_NUP, 2},
  };
  for (const Case& c : cases) {
    gNupAnswer = c.answer;
    StoreSetting(image.data(), setting::fDownloadingFont, c.downloading);
    JOBFINISHREC rec{};
    rec.wJobFinishFlags = c.flags;
    rec.wLayoutType = JFLAYOUT_NUP;
    rec.wNupColumns = 2;
    rec.wNupRows = 2;
    BOOL downloading = 7;
    EXPECT_EQ(check(mcb.get(), dm, &rec, &downloading), c.result) << c.flags << " " << c.answer;
    EXPECT_EQ(downloading, c.downloading != 0 ? TRUE : FALSE);
    EXPECT_EQ(rec.wJobFinishFlags, c.flagsAfter);
    EXPECT_EQ(rec.wLayoutType, c.layoutAfter);
    EXPECT_EQ(rec.wNupColumns, c.columnsAfter);
    EXPECT_EQ(rec.wNupRows, c.columnsAfter);
  }
  BOOL flag = FALSE;
  EXPECT_FALSE(check(mcb.get(), dm, nullptr, &flag));
}

}  // namespace
}  // namespace velq::pscore::test
