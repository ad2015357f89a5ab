// The rules both control-block caches share: device names compared within their 32 characters,
// the model index a DEVMODE gives itself, the add-on sizes that can be placed, and whether a
// DEVMODE from outside is this driver's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/device_names.h"
#include "model/devmode_ownership.h"
#include "model/mcb.h"
#include "tests/support/mcb_builder.h"

namespace {

// Equality is exact in case and length within the limit, and a null name does not equal even an
// empty one.
TEST(DeviceNamesTest, NamesAreComparedWithinTheirThirtyTwoCharacters) {
  WCHAR full[40], same[40], longer[40];
  // Fills all 40 places and leaves no terminator, so a comparison that looked for one instead of
  // stopping at 32 characters would run off the arrays.
  for (int i = 0; i < 40; ++i) full[i] = same[i] = longer[i] = static_cast<WCHAR>(u'A' + i % 26);
  longer[33] = u'!';  // beyond the 32 characters
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    BOOL equal;
  };
  const Case cases[] = {
      {u"TOVAR QN-450 PS", u"TOVAR QN-450 PS", TRUE},  {u"TOVAR QN-450 PS", u"TOVAR QN-450", FALSE},
      {u"TOVAR QN-450", u"TOVAR QN-450 PS", FALSE},    {u"tovar qn-450 ps", u"TOVAR QN-450 PS", FALSE},
      {full, same, TRUE},                               {full, longer, TRUE},
      {u"", u"", TRUE},                                 {nullptr, u"", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceNamesEqual(c.a, c.b), c.equal);
  // Rows count from 0, and -1 means no match, for an unknown name as for a null one.
  EXPECT_EQ(DeviceNameRow(DeviceNameTable, iNumDevices, u"TOVAR QN-490 PS"), 2);
  EXPECT_EQ(DeviceNameRow(DeviceNameTable, iNumDevices, u"ACME LASER 9"), -1);
  EXPECT_EQ(DeviceNameRow(DeviceNameTable, iNumDevices, nullptr), -1);
}

// The index counts only if the stated size reaches it and the name in that row is the DEVMODE's
// own: row 1 with the QN-450 name gives 1, but with the QN-490 name it gives -1.
TEST(DeviceNamesTest, ADevmodeGivesItsIndexOnlyWhenLongEnoughAndItsNameAgrees) {
  struct Case {
    size_t size;
    INT index;
    const char16_t* name;
    INT model;
  };
  const Case cases[] = {
      {kIndexedDevmodeSize, 1, u"TOVAR QN-450 PS", 1}, {kIndexedDevmodeSize - 1, 1, u"TOVAR QN-450 PS", -1},
      {kIndexedDevmodeSize, 1, u"TOVAR QN-490 PS", -1}, {kIndexedDevmodeSize, 3, u"TOVAR QN-450 PS", -1},
      {kIndexedDevmodeSize, -1, u"TOVAR QN-450 PS", -1},
  };
  for (const Case& c : cases) {
    _CDEVMODE dm{};
    dm.iPrinterIndex = c.index;
    // Copies the characters without a terminator; the zeroed structure supplies it.
    std::memcpy(dm.szDeviceName, c.name, std::char_traits<char16_t>::length(c.name) * sizeof(WCHAR));
    // Left unset on purpose of the check below: the call must write the name even when it refuses
    // the size, since name[0] is read in every case.
    WCHAR name[kDeviceNameChars + 1];
    EXPECT_EQ(DevmodeModelIndex(DeviceNameTable, iNumDevices, &dm.dm, c.size, &name), c.model) << c.size;
    EXPECT_EQ(name[0] != 0, c.size >= kIndexedDevmodeSize) << "the name is known only from the private part";
  }
}

TEST(DeviceNamesTest, AddOnSizesAndOwnDevmodes) {
  ADDONFUNCTABLE t{};
  t.cbDocPart = 16;
  EXPECT_TRUE(AddOnPartsFit(&t, 4252));
  // 0xFFFF - 8 is 65527, and 16 more makes 65543, beyond what a 16-bit size can hold.
  EXPECT_FALSE(AddOnPartsFit(&t, 0xFFFF - 8));
  // A negative part is refused by itself, although 16 - 1 would leave a small sum.
  t.cbStatePart = -1;
  EXPECT_FALSE(AddOnPartsFit(&t, 4252));
  EXPECT_FALSE(AddOnPartsFit(nullptr, 0));

  velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(u"TOVAR QN-450 PS");
  ASSERT_NE(mcb, nullptr);
  const _CDEVMODE* def = mcb->lpDefaultDM;
  const size_t size = def->dm.dmSize + def->dm.dmDriverExtra;
  // Works on a copy, so the index changed at the end does not alter the control block's default.
  // dm points into this vector, which must not be resized while dm is in use.
  std::vector<BYTE> own(reinterpret_cast<const BYTE*>(def), reinterpret_cast<const BYTE*>(def) + size);
  auto* dm = reinterpret_cast<DEVMODEW*>(own.data());
  EXPECT_TRUE(IsOwnDevmode(mcb.get(), dm, size));
  INT field = -1;
  EXPECT_TRUE(ReadOwnDevmodeField(mcb.get(), dm, size, offsetof(_CDEVMODE, iPrinterIndex), &field, sizeof field));
  EXPECT_EQ(field, 1);
  // Four bytes read from size - 2 would end 2 past the stated size. The refusal also clears the
  // output, which still held 1 from the read before.
  EXPECT_FALSE(ReadOwnDevmodeField(mcb.get(), dm, size, size - 2, &field, sizeof field)) << "past its end";
  EXPECT_EQ(field, 0);
  EXPECT_FALSE(IsOwnDevmode(mcb.get(), dm, offsetof(_CDEVMODE, iDevModeCheck3))) << "too short for its header";
  // Only the index changes, from 1 to 2, so the refusal that follows comes from the model alone.
  reinterpret_cast<_CDEVMODE*>(own.data())->iPrinterIndex = 2;
  EXPECT_FALSE(IsOwnDevmode(mcb.get(), dm, size)) << "another model's";
}

}  // namespace
