// The family-A layout: Meanings laid out with natural alignment gives every documented field at its
// offset; setting ids map to their documented references; GetDevmodeEntry resolves references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/defaults.h"
#include "model/mcb.h"
#include "model/meanings.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
#include "tests/model/layout_golden.h"
#include "tests/support/debug_capture.h"

namespace {

using velq::model::kLayoutA;

// Compares the descriptions of one memory image with each other: the Meanings table, the field
// table kLayoutA, the _CDEVMODE structure and the golden tables. LayOut walks Meanings into a list
// of Laid records, which the tests match by position or by name. The later tests follow the same
// offsets through the preset image, the setting ids and GetDevmodeEntry, which turns a reference
// into an address. That function remembers the part offsets of the last block it was given, so its
// fixture clears them before each test.
struct Laid {
  std::string name;
  uint32_t offset;
  uint32_t size;
  uint32_t type;
};

// Gives one record per entry in table order, and stores the end offset of the laid-out image in
// *total. The callback receives the offset after alignment, so gaps between fields are already
// counted in it.
std::vector<Laid> LayOut(const MEANINGSENTRY* table, uint32_t* total) {
  std::vector<Laid> out;
  *total = velq::model::WalkMeanings(table, 1000, [&](const MEANINGSENTRY& e, uint32_t offset) {
    // The length is limited to the width of the name field, so a name that fills it without a zero
    // byte is not read beyond its end.
    out.push_back({std::string(e.szName, strnlen(e.szName, sizeof e.szName)), offset,
                   velq::model::MeaningsEntrySize(e), velq::model::MeaningsEntryType(e)});
  });
  return out;
}

TEST(MeaningsLayout, EveryEntryLandsOnItsDocumentedOffsetAndWidth) {
  uint32_t total = 0;
  const std::vector<Laid> laid = LayOut(Meanings, &total);
  const size_t n = sizeof(kGoldenLayoutA) / sizeof(kGoldenLayoutA[0]);
  ASSERT_EQ(n, 396u);
  // Must be fatal: the loop below indexes both lists with the same i and would run past the
  // shorter one.
  ASSERT_EQ(laid.size(), n);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(kGoldenLayoutA[i].name);
    EXPECT_EQ(laid[i].name, kGoldenLayoutA[i].name);
    EXPECT_EQ(laid[i].offset, static_cast<uint32_t>(kGoldenLayoutA[i].offset));
    EXPECT_EQ(laid[i].size, static_cast<uint32_t>(kGoldenLayoutA[i].width));
    // The field table that conditions resolve names through agrees with the documentation.
    if (const auto* f = kLayoutA.Find(kGoldenLayoutA[i].name)) {
      // A name that the field table doesn't have is passed over, so this checks agreement and not
      // completeness.
      EXPECT_EQ(f->offset, kGoldenLayoutA[i].offset);
    }
  }
  EXPECT_EQ(total, 4252u);
  // Ties the table to the compiled structure: a field added to only one of them, or padding at the
  // end of the structure, breaks the equality.
  EXPECT_EQ(total, sizeof(_CDEVMODE));
  // The end entry is all zero, and the model record points at this table.
  const BYTE* end = reinterpret_cast<const BYTE*>(&Meanings[n]);
  // With n golden entries at indexes 0 to 395, index 396 is the closing entry.
  EXPECT_EQ(std::vector<BYTE>(end, end + sizeof(MEANINGSENTRY)), std::vector<BYTE>(sizeof(MEANINGSENTRY), 0));
  EXPECT_EQ(ModelData0.lpMeanings, Meanings);
}

TEST(MeaningsLayout, EntriesCarryTheTypeCodeOfTheirKind) {
  uint32_t total = 0;
  const std::vector<Laid> laid = LayOut(Meanings, &total);
  // Returns a pointer into the list, or null when no entry has the name; the first match wins.
  auto find = [&](const std::string& name) -> const Laid* {
    for (const Laid& l : laid)
      if (l.name == name) return &l;
    return nullptr;
  };
  // The type code alone doesn't settle the width: 0x0D is 520 bytes for szMacro but 4 for
  // szDefaultDir. The szUserName entries carry the same code and width as iVersion.
  const struct {
    const char* name;
    uint32_t type;
    uint32_t size;
  } cases[] = {
      {"dmDeviceName", 0x13, 64}, {"dmOrientation", 0x06, 2}, {"dmFields", 0x09, 4},   {"wRotation", 0x06, 2},
      {"fEdge2Edge", 0x07, 4},    {"iVersion", 0x0A, 4},      {"coloradj", 0x0F, 24},  {"szMacro", 0x0D, 520},
      {"szDefaultDir", 0x0D, 4},  {"DevHTInfo", 0x10, 132},   {"lpMacroData", 0x0E, 4}, {"szFontName", 0x11, 80},
      {"szUserName", 0x0A, 4},    {"szUserName21", 0x0A, 4},  {"PrintToFileName", 0x0D, 520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid* l = find(c.name);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, c.type);
    EXPECT_EQ(l->size, c.size);
  }
}

// Fields with a numeric kind are compared in a loop over the layout. Strings and the two embedded
// structures have no single value to compare, so they get checks of their own below.
TEST(InitialImage, HoldsTheDocumentedDefaults) {
  const BYTE* image = DocStickyInitial;
  // The printer-sticky defaults are not a separate array but a pointer into the same image at
  // 2396.
  EXPECT_EQ(PrtStickyInitial, image + 2396);
  // The lookup gives the address of the slot in the model record, not the table the slot points
  // to; the next check follows the slot itself.
  EXPECT_EQ(GetModelDataTable(&ModelData0, 5, 0), &ModelData0.lpDocStickyInitial);
  EXPECT_EQ(static_cast<const void*>(ModelData0.lpDocStickyInitial), static_cast<const void*>(image));
  EXPECT_EQ(ModelData0.lpPrtStickyInitial, PrtStickyInitial);
  using velq::model::FieldKind;
  for (const auto& f : kLayoutA) {
    const bool numeric = f.kind == FieldKind::Short || f.kind == FieldKind::Bool || f.kind == FieldKind::Dword ||
                         f.kind == FieldKind::Int || f.kind == FieldKind::PathHandle || f.kind == FieldKind::Pointer;
    if (!numeric) continue;
    SCOPED_TRACE(f.name);
    // A field that the golden table doesn't list must be zero, so a newly preset field needs an
    // entry there.
    int expected = 0;
    for (const GoldenDefault& g : kGoldenDefaultsA)
      if (std::string(g.name) == f.name) expected = g.value;
    int actual = 0;
    if (f.width == 2) {
      int16_t v;
      // Two-byte fields are read as signed and then widened, so stored bytes FF FF would compare
      // as -1 and not as 65535. Copying also avoids reading through a pointer that may be
      // misaligned for the type.
      std::memcpy(&v, image + f.offset, 2);
      actual = v;
    } else {
      std::memcpy(&actual, image + f.offset, 4);
    }
    EXPECT_EQ(actual, expected);
  }
  auto text = [&](const char* name) {
    const auto* f = kLayoutA.Find(name);
    // The string runs to the first zero character, so the image must hold a terminator. The name
    // must exist in the layout, as f is not checked.
    return std::u16string(reinterpret_cast<const char16_t*>(image + f->offset));
  };
  EXPECT_EQ(text("dmDeviceName"), u"TOVAR QN-410 PS");
  EXPECT_EQ(text("szDeviceName"), u"TOVAR QN-410 PS");
  EXPECT_EQ(text("szPortName"), u"LPT1:");
  EXPECT_EQ(text("szMacro"), u"C:\\PAGEOVER");
  EXPECT_EQ(text("szFileName"), u"");
  EXPECT_EQ(text("szHeaderFilename"), u"");
  const CDM_COLORADJUSTMENT& ca = kInitialDevmode.coloradj;
  EXPECT_EQ(std::vector<int>({ca.caSize, ca.caFlags, ca.caIlluminantIndex, ca.caRedGamma, ca.caGreenGamma, ca.caBlueGamma,
                              ca.caReferenceBlack, ca.caReferenceWhite, ca.caContrast, ca.caBrightness, ca.caColorfulness,
                              ca.caRedGreenTint}),
            std::vector<int>({24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0}));
  const CDM_DEVHTINFO& ht = kInitialDevmode.DevHTInfo;
  // The 132 bytes give 33 words, which are compared in one go, including the zeros.
  std::vector<int> words(sizeof ht / 4);
  std::memcpy(words.data(), &ht, sizeof ht);
  EXPECT_EQ(words, std::vector<int>({2, 7, 0, 6380, 3350, 0, 2345, 6075, 0, 1410, 932, 0, 2000, 2450, 0, 5210, 2100, 0,
                                     4750, 5100, 0, 3127, 3290, 0, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000}));
  // Nothing of the state part is preset.
  EXPECT_EQ(std::vector<BYTE>(image + 3160, image + 4252), std::vector<BYTE>(1092, 0));
}

TEST(SettingIds, MapToTheDocumentedReferenceOfTheirField) {
  // There must be as many golden rows as setting ids, so an id added without its row fails here.
  ASSERT_EQ(sizeof(kGoldenSettingsA) / sizeof(kGoldenSettingsA[0]), velq::model::setting::kCount);
  for (const GoldenSetting& g : kGoldenSettingsA) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(ModelGetOffsetUICB(g.id), g.ref);
    const auto* f = kLayoutA.Find(g.name);
    ASSERT_NE(f, nullptr);
    // The second half of the chain: the reference found for an id must lead to the offset of the
    // named field. For example, reference 0x4008 stands for byte 8 of the printer-sticky part,
    // which is 2396 + 8 = 2404.
    EXPECT_EQ(kLayoutA.AbsoluteOffset(g.ref), f->offset);
  }
}

// Zero works as "no such setting", because GetDevmodeEntry answers a zero reference with null
// instead of the start of the image.
TEST(SettingIds, IdsOutsideTheTableGiveZero) {
  for (INT id : {1104, 2004, 3005, 0, -1, 1000, 1038, 1125, 2000, 3205, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ModelGetOffsetUICB(id), 0);
  }
}

// Only addresses are compared, so the image can stay zeroed; its contents play no part.
class DevmodeEntry : public ::testing::Test {
 protected:
  // Without this, offsets left by an earlier test would be used, and the reports expected from the
  // last test would not appear.
  void SetUp() override { velq::model::ResetRememberedOffsetsForTesting(); }
  BYTE* At(void* p) { return static_cast<BYTE*>(p); }
  BYTE* Base() { return reinterpret_cast<BYTE*>(&image_); }
  _CDEVMODE image_{};
};

// The two top bits of a reference choose the part and the rest is the offset in it: 0x822C is part
// 2 with 0x22C = 556, and 0xC0A4 is part 3, the state, with 0xA4 = 164.
TEST_F(DevmodeEntry, PartsResolveAgainstTheBlockOffsets) {
  _MCB plain{};
  plain.iOffsetPS = 2396;
  plain.iOffsetSS = 3160;
  EXPECT_EQ(GetDevmodeEntry(&plain, &image_, 0), nullptr);
  // Parts 0 and 2 are absolute: the same field.
  EXPECT_EQ(At(GetDevmodeEntry(&plain, &image_, 0x822C)), Base() + 556);
  EXPECT_EQ(At(GetDevmodeEntry(&plain, &image_, 0x022C)), Base() + 556);
  // Offset 0 of the printer-sticky part is a real field: the part bits keep this reference from
  // being zero.
  EXPECT_EQ(At(GetDevmodeEntry(&plain, &image_, 0x4000)), reinterpret_cast<BYTE*>(&image_.iDuplexUnit));
  EXPECT_EQ(At(GetDevmodeEntry(&plain, &image_, 0xC0A4)), reinterpret_cast<BYTE*>(&image_.iJobFinishType));
  // Add-on parts move the printer-sticky and state parts; references follow the block.
  _MCB moved{};
  moved.iOffsetPS = 2396 + 40;
  // The state part lies behind both others, so it moves by the sum of the added sizes: 3160 + 40 +
  // 12 = 3212.
  moved.iOffsetSS = 3160 + 40 + 12;
  EXPECT_EQ(At(GetDevmodeEntry(&moved, &image_, 0x42E0)), Base() + 2436 + 0x2E0);
  EXPECT_EQ(At(GetDevmodeEntry(&moved, &image_, 0xC000)), Base() + 3212);
  // The document part starts at the image base, so added parts don't shift its references.
  EXPECT_EQ(At(GetDevmodeEntry(&moved, &image_, 0x8248)), Base() + 0x248);
}

TEST_F(DevmodeEntry, WithoutABlockTheLastBlocksOffsetsServe) {
  _MCB moved{};
  moved.iOffsetPS = 2500;
  moved.iOffsetSS = 3300;
  // The result is dropped; the call is made so that the offsets of this block are remembered. A
  // document reference is enough for that, although it needs neither offset itself.
  GetDevmodeEntry(&moved, &image_, 0x822C);
  velq::test::DebugCapture out;
  EXPECT_EQ(At(GetDevmodeEntry(nullptr, &image_, 0xC0A4)), Base() + 3300 + 164);
  EXPECT_EQ(At(GetDevmodeEntry(nullptr, &image_, 0x4008)), Base() + 2500 + 8);
  // Known offsets are used silently; the next test shows the report for unknown ones.
  EXPECT_EQ(out.text(), "");
}

TEST_F(DevmodeEntry, AnUnknownRememberedOffsetIsReportedAndTakenAsZero) {
  const struct {
    VALUEREF ref;
    const char* report;
    int offset;
  } cases[] = {
      {0xC0A4, "ASSERT upmcbk 439\r\n", 164},
      {0x4008, "ASSERT upmcbk 438\r\n", 8},
      {0x8248, "", 0x248},  // document part: needs no offset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    // A new capture for each case keeps the report of one reference from being counted with the
    // next.
    velq::test::DebugCapture out;
    EXPECT_EQ(At(GetDevmodeEntry(nullptr, &image_, c.ref)), Base() + c.offset);
    EXPECT_EQ(out.text(), c.report);
  }
}

}  // namespace
