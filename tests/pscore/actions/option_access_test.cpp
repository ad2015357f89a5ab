/*
 * Checks reading, writing and addressing of single settings in the job image. GetSetting passes a
 * stored value through the model's value map, whereas GetRawSetting returns it as stored; both
 * must place a field using the offsets in the control block. Most tests store through the fixture
 * or directly into the bytes and then compare the two getters, or look at the bytes after a setter
 * has run. Setters are held to a fixed group of settings and to the bounds of the field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "model/valueref.h"
#include "tests/pscore/fixtures/option_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;
using velq::model::kLayout;

// The family-A value maps: stored UI values to device values; a value outside its table gives
// the table's first entry; settings without a map give the stored value.
TEST_F(OptionTest, GettersMapStoredValuesInsideTheirTables) {
  // Out-of-table rows show the fallback: resolution -1 and 0x7FFFFFFF give 600, rotations 7 and -2
  // give 0. Orientation has no map, so even 12345 comes back unchanged.
  struct Row {
    INT id;
    INT stored;
    INT expected;
  } rows[] = {
      {setting::iResolution, 0, 600},        {setting::iResolution, 1, 300},
      {setting::iResolution, 2, 600},        {setting::iResolution, -1, 600},
      {setting::iResolution, 0x7FFFFFFF, 600},
      {setting::wRotation, 3, 270},          {setting::wRotation, 7, 0},
      {setting::wRotation, -2, 0},           {setting::fOutputProtocol, 2, 2},
      {setting::fOutputProtocol, 9, 0},      {setting::iMultiImage, 2, 4},
      {setting::iMultiImage, 6, 16},         {setting::iMultiImage, 7, 1},
      {setting::iOutputDestination, 1, 2},   {setting::iColourAtDriver, 0, 1},
      {setting::iColourAtDriver, 1, 0},      {setting::iOrientation, 1, 1},
      {setting::iOrientation, 12345, 12345}, {setting::fDSC, -7, -7},
      {setting::iPrinterMemory, 16, 16},     {setting::iSpotFunction, 13, 13},
      {setting::fJobControl, 1, 1},          {setting::iMacroFileSize, 99999, 99999},
  };
  for (const auto& r : rows) {
    StoreSetting(r.id, r.stored);
    EXPECT_EQ(GetSetting(s, r.id), r.expected) << r.id << " stored " << r.stored;
    // The raw value of the 16-bit field must keep its sign: -2 has to come back as -2, not as
    // 65534.
    EXPECT_EQ(GetRawSetting(s, r.id), r.id == setting::wRotation ? static_cast<SHORT>(r.stored) : r.stored) << r.id;
  }
}

// wRotation is a 16-bit field followed by two bytes of padding that outside input may fill.
TEST_F(OptionTest, ASixteenBitSettingIgnoresThePaddingBehindIt) {
  const auto* f = kLayout.FindSetting(setting::wRotation);
  ASSERT_EQ(f->width, 2);
  StoreSetting(setting::wRotation, 2);
  // Together with the stored 2 these bytes would make a four-byte read give 0x7FFF0002, which is
  // outside the rotation table and would map to 0 instead of 180.
  Bytes()[f->offset + 2] = 0xFF;
  Bytes()[f->offset + 3] = 0x7F;
  EXPECT_EQ(GetSetting(s, setting::wRotation), 180);
  EXPECT_EQ(GetRawSetting(s, setting::wRotation), 2);
}

// The part bases come from the control block: the image's own layout fields are outside input
// and are not used, and a block whose parts sit elsewhere (add-on parts before them) is followed.
TEST_F(OptionTest, PartBasesComeFromTheControlBlock) {
  StoreSetting(setting::iPrinterMemory, 48);
  StoreSetting(setting::iJobFinishType, 2);
  // The image's own offsets are changed after the two values were stored, so a getter that
  // believed them would look in the wrong place.
  StoreField("iOffsetPS", 0x3000);
  StoreField("iOffsetSS", 0x100);
  EXPECT_EQ(GetSetting(s, setting::iPrinterMemory), 48);
  EXPECT_EQ(GetRawSetting(s, setting::iJobFinishType), 2);

  // Parts moved up by 64 (printer) and 128 (state) bytes of add-on parts.
  _MCB moved = *mcb;
  moved.iOffsetPS += 64;
  moved.iOffsetSS += 128;
  // The total grows by 128, the larger shift, not by the sum: the state part's 128 already
  // includes the 64 by which the printer part moved.
  moved.iCompleteDevmodeSize += 128;
  // Words of 64 bits give the buffer the alignment needed for the cast to a structure. Adding 7
  // before dividing rounds up, so 1001 bytes would take 126 words.
  std::vector<uint64_t> big((static_cast<size_t>(moved.iCompleteDevmodeSize) + 7) / 8, 0);
  auto* bytes = reinterpret_cast<BYTE*>(big.data());
  INT v1 = 77, v2 = 5, v3 = 3;
  const auto* mem = kLayout.FindSetting(setting::iPrinterMemory);
  const auto* jft = kLayout.FindSetting(setting::iJobFinishType);
  const auto* res = kLayout.FindSetting(setting::iResolution);
  // The three values differ and the rest of the buffer is zero, so a base that is off does not
  // yield the expected number. The resolution is written without a shift, since the first part has
  // not moved.
  std::memcpy(bytes + mem->offset + 64, &v1, 4);
  std::memcpy(bytes + jft->offset + 128, &v2, 4);
  std::memcpy(bytes + res->offset, &v3, 4);
  CoreSettings ms{&moved, reinterpret_cast<_CDEVMODE*>(bytes)};
  EXPECT_EQ(GetSetting(ms, setting::iPrinterMemory), 77);
  EXPECT_EQ(GetRawSetting(ms, setting::iJobFinishType), 5);
  EXPECT_EQ(GetRawSetting(ms, setting::iResolution), 3);
  // References must follow the moved parts just as the getters do, so the same three values are
  // expected by this route.
  EXPECT_EQ(ResolveValueRef(&moved, ms.image, ModelGetOffsetUICB(setting::iPrinterMemory)), 77);
  EXPECT_EQ(ResolveValueRef(&moved, ms.image, ModelGetOffsetUICB(setting::iJobFinishType)), 5);
  EXPECT_EQ(ResolveValueRef(&moved, ms.image, ModelGetOffsetUICB(setting::iResolution)), 3);
  // Part 0: an offset from the image's start.
  INT first = 0;
  std::memcpy(&first, bytes + 8, 4);
  EXPECT_EQ(ResolveValueRef(&moved, ms.image, 8), first);
}

TEST_F(OptionTest, RawSettersStoreOnlyTheirOwnSettings) {
  const INT allowed[] = {setting::fUsePrinterFonts,      setting::iSoftFontID,       setting::iSoftFontDest,
                         setting::iSoftFontSize,         setting::iSoftFontChar,     setting::fOverlayAsForm,
                         setting::iInstructionPageNumber, setting::iRepeatNumber,    setting::iPhysicalPageNumber,
                         setting::iTotalPhysicalPages,    setting::iJobPageNumber,   setting::iTotalJobPages,
                         setting::hPrinter,               setting::iCopyNumber,      setting::iInsertedBlankPage};
  // The number rises before each store, so a value left over from the previous id cannot pass for
  // the current one.
  INT value = 1000;
  for (INT id : allowed) {
    ASSERT_TRUE(SetSetting(s, id, ++value)) << id;
    INT stored = 0;
    // Reads the bytes directly, which keeps the check of the setter independent of the getters.
    std::memcpy(&stored, Bytes() + kLayout.FindSetting(id)->offset, 4);
    EXPECT_EQ(stored, value) << id;
  }
  // A refused id must return FALSE and also leave the image untouched, so the whole storage is
  // kept for comparison. Several of the refused ids can be read by the getters; being readable
  // does not make a setting writable here.
  std::vector<uint64_t> before = storage;
  for (INT id : {setting::iOrientation, setting::iJobFinishType, setting::iPrinterMemory, setting::wRotation, 4000}) {
    EXPECT_FALSE(SetSetting(s, id, 5)) << id;
  }
  EXPECT_EQ(storage, before);
}

TEST_F(OptionTest, FontNameIsCutToItsFieldAndTerminated) {
  const auto* f = kLayout.FindSetting(setting::szFontName);
  // The name must be longer than the field for the cut to show; what remains is width - 1 letters
  // and the closing zero.
  std::string longName(200, 'F');
  ASSERT_TRUE(SetFontName(s, longName.c_str()));
  const char* field = reinterpret_cast<const char*>(Bytes() + f->offset);
  EXPECT_EQ(std::string(field), std::string(f->width - 1u, 'F'));
  BYTE after = Bytes()[f->offset + f->width];
  ASSERT_TRUE(SetFontName(s, "Courier"));
  EXPECT_STREQ(field, "Courier");
  // "Courier" takes bytes 0 to 6. The rest must be zero, so the tail of the long name does not
  // linger in the image.
  for (size_t i = 7; i < f->width; ++i) EXPECT_EQ(field[i], 0) << i;
  EXPECT_EQ(Bytes()[f->offset + f->width], after) << "nothing written past the field";
}

// An address is handed out only for certain settings; a plain value such as the resolution gives
// null, which callers must expect.
TEST_F(OptionTest, AddressesOfTheStructuredSettings) {
  for (INT id : {setting::DevHTInfo, setting::coloradj, setting::iJobFinishType}) {
    EXPECT_EQ(GetSettingAddress(s, id), Bytes() + kLayout.FindSetting(id)->offset) << id;
  }
  EXPECT_EQ(GetSettingAddress(s, setting::iResolution), nullptr);
}

// The "has a map" answer belongs to each model: two models with different maps for the same
// setting, and one without, used in turn in one process.
TEST_F(OptionTest, ValueMapsAreWorkedOutPerModel) {
  // Here index 1 gives 2400, unlike family A's 300, and index 3 is outside the three entries and
  // gives the first, 1200.
  static const DWORD kOther[] = {1200, 2400, 72};
  static const UIVALUEMAP kOtherMaps[] = {{setting::iResolution, kOther, 3}, {UIVALUEMAP_END, nullptr, 0}};
  static const UIVALUEMAP kNoMaps[] = {{UIVALUEMAP_END, nullptr, 0}};
  auto& other = Synthetic<1>();
  other.psl2.lpMapUItoValues = kOtherMaps;
  auto& none = Synthetic<2>();
  none.psl2.lpMapUItoValues = kNoMaps;

  // The second round returns to each model after the others have been used, so an answer
  // remembered for the whole process instead of per model would show up.
  for (int round = 0; round < 2; ++round) {
    Use(nullptr);
    StoreSetting(setting::iResolution, 1);
    EXPECT_EQ(GetSetting(s, setting::iResolution), 300);
    Use(&other.md);
    StoreSetting(setting::iResolution, 1);
    EXPECT_EQ(GetSetting(s, setting::iResolution), 2400);
    StoreSetting(setting::iResolution, 3);
    EXPECT_EQ(GetSetting(s, setting::iResolution), 1200);
    StoreSetting(setting::wRotation, 3);
    EXPECT_EQ(GetSetting(s, setting::wRotation), 3) << "this model maps nothing else";
    Use(&none.md);
    StoreSetting(setting::iResolution, 1);
    EXPECT_EQ(GetSetting(s, setting::iResolution), 1);
  }
}

}  // namespace
}  // namespace velq::pscore::test
