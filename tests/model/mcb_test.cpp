// The model control block: its header from the model record, and the offsets of add-on parts
// (the test builder follows the rendering side's steps; no add-on ships, so made-up ones stand in).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/mcb.h"
#include "model/programs_a.h"
#include "model/valueref.h"
#include "platform/base/errors.h"
#include "platform/kernel/sysinfo.h"
#include "tests/support/mcb_builder.h"

namespace {

using velq::test::BuildModelControlBlock;
using velq::test::McbSpec;

// The tests build control blocks and check where the parts of the DEVMODE land, with and without
// add-ons. The image holds the document part first, then the printer part, then the state part,
// and each add-on's piece follows the model's own piece of the same part. Offsets are checked both
// as numbers and by reading bytes there. References go through GetDevmodeEntry, which uses the
// offsets in the block, so they must find the same model fields after the parts have moved. Fake
// add-ons fill their parts with different bytes to show whose piece lies at an offset.
INT ReadInt(const _MCB* mcb, VALUEREF ref) {
  INT v = 0;
  std::memcpy(&v, GetDevmodeEntry(mcb, mcb->lpDefaultDM, ref), sizeof v);
  return v;
}

// Takes a plain byte offset from the start of the default DEVMODE, unlike ReadInt, which takes a
// reference with the part coded in its top bits.
const BYTE* Bytes(const _MCB* mcb, INT offset) { return reinterpret_cast<const BYTE*>(mcb->lpDefaultDM) + offset; }

// A made-up add-on with default parts of recognisable bytes.
struct FakeAddOn {
  // The three parts are filled with fill, fill + 1 and fill + 2, so a byte read back tells both
  // the add-on and the part. The table points into the vectors of the same object: a copy would
  // still point at the original's bytes, and the object must stay alive while a block uses the
  // table.
  FakeAddOn(INT doc, INT prt, INT state, BYTE fill)
      : docBytes(static_cast<size_t>(doc), fill), prtBytes(static_cast<size_t>(prt), fill + 1),
        stateBytes(static_cast<size_t>(state), fill + 2) {
    table.iAddOnId = ADDON_ID_WATERMARK;
    table.cbDocPart = doc;
    table.cbPrinterPart = prt;
    table.cbStatePart = state;
    table.lpDocDefaults = docBytes.data();
    table.lpPrinterDefaults = prtBytes.data();
    table.lpStateDefaults = stateBytes.data();
  }
  std::vector<BYTE> docBytes, prtBytes, stateBytes;
  ADDONFUNCTABLE table{};
};

// ModelData0 with a module table of its own.
struct ModuleTable {
  // Needs at least 22 rows, because that many are copied from the model's table whatever the
  // argument says. Further rows come in pairs, the even one for the rendering side and the odd one
  // for the UI side.
  explicit ModuleTable(INT rows) : rows_(static_cast<size_t>(rows), MODULEENTRY{nullptr, nullptr, 0, -1, nullptr}) {
    std::memcpy(rows_.data(), ModelData0.lpModules, sizeof(MODULEENTRY) * 22);
    for (INT r = 22; r < rows; ++r) rows_[static_cast<size_t>(r)] = {r % 2 ? u"Velq2tZU.DLL" : u"Velq2tZK.DLL", nullptr, 0, 716, nullptr};
    // The record is copied first and then pointed at the new rows, so the shared ModelData0 stays
    // unchanged for other tests. Existing rows may be edited, but resizing rows_ or copying this
    // object would leave lpModules pointing at the wrong storage.
    md = ModelData0;
    md.iNumModules = rows;
    md.lpModules = rows_.data();
  }
  std::vector<MODULEENTRY> rows_;
  MODELDATA md;
};

TEST(ControlBlock, HeaderComesFromTheModelRecord) {
  for (INT index = 0; index < iNumDevices; ++index) {
    SCOPED_TRACE(index);
    McbSpec spec;
    spec.modelIndex = index;
    const velq::test::McbPtr mcb = BuildModelControlBlock(spec);
    ASSERT_NE(mcb, nullptr);
    EXPECT_EQ(mcb->iRecordKind, 105);
    EXPECT_EQ(mcb->iRecordSize, static_cast<INT>(sizeof(_MCB)));
    EXPECT_EQ(mcb->iWinVersion, 0x500);
    EXPECT_EQ(mcb->iPrinterIndex, index);
    EXPECT_EQ(mcb->iPrinterClass, 4);
    EXPECT_EQ(mcb->lpModelData, DeviceNameTable[index].lpModelData);
    EXPECT_EQ(mcb->lpDeviceNameEntry, &DeviceNameTable[index]);
    EXPECT_EQ(std::u16string(mcb->szGraphicsDriverName), u"Velq2t.DLL");
    // One add-on pair, whose file is missing: a record with offsets, no parts.
    ASSERT_EQ(mcb->iNumberOfAddOns, 1);
    EXPECT_EQ(mcb->iOffsetPS, 2396);
    EXPECT_EQ(mcb->iOffsetSS, 3160);
    EXPECT_EQ(mcb->iCompleteDevmodeSize, 4252);
    const ADDONENTRY& addOn = McbAddOns(mcb.get())[0];
    EXPECT_EQ(addOn.iRecordKind, 104);
    EXPECT_EQ(addOn.iRecordSize, static_cast<INT>(sizeof(ADDONENTRY)));
    EXPECT_EQ(addOn.iModuleId, 716);
    EXPECT_EQ(addOn.lpDependency, velq::model::DepWatermark.data());
    EXPECT_EQ(addOn.lpAddOnFuncTable, nullptr);
    // Even without parts the add-on record gets offsets: they are the ends of the model's own
    // printer part (2396 + 764) and state part (3160 + 1092), where its pieces would begin.
    EXPECT_EQ(addOn.iOffsetPS, 3160);
    EXPECT_EQ(addOn.iOffsetSS, 4252);
    // Header, add-on records and default DEVMODE lie in one block in this order, so the start of
    // the DEVMODE moves with the number of records.
    EXPECT_EQ(reinterpret_cast<BYTE*>(mcb->lpDefaultDM), reinterpret_cast<BYTE*>(McbAddOns(mcb.get()) + 1));
    // A control id maps to a reference: 0x8000 marks the document part and 0x22C is the byte
    // offset in it.
    EXPECT_EQ(mcb->pfnModelGetOffsetUICB(1001), 0x822C);
    EXPECT_EQ(mcb->pfnGetModelDataTable(mcb->lpModelData, 39, 0), &mcb->lpModelData->iNumPapers);
    EXPECT_EQ(mcb->lpDefaultDM->dm.dmDriverExtra, 2176);
    EXPECT_EQ(ReadInt(mcb.get(), 0xC000), 4);  // iPrinterClass in the state part
    EXPECT_EQ(std::u16string(mcb->lpDefaultDM->szDeviceName), std::u16string(DeviceNameTable[index].szDeviceName));
  }
}

TEST(ControlBlock, PlatformVersionBelowFiveGives0x400) {
  VelqSetVersionForTesting(4, 0);
  const velq::test::McbPtr old = BuildModelControlBlock(McbSpec{});
  // The version is shared by the whole process, so it is put back right after the build and before
  // the ASSERT, which could leave the test early.
  VelqSetVersionForTesting(5, 0);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->iWinVersion, 0x400);
  EXPECT_EQ(ReadInt(old.get(), 0xC004), 0x400);  // iWinVersion in the state part
}

// The name must match as a whole: one extra letter after a known name is refused like an unknown
// one. Both ways of building give null, by name or by an index past the table.
TEST(ControlBlock, AnUnknownDeviceNameIsRefused) {
  EXPECT_NE(BuildModelControlBlock(u"TOVAR QN-490 PS"), nullptr);
  for (const char16_t* name : {u"TOVAR QN-999 PS", u"", u"TOVAR QN-490 PSX"}) {
    // Clears the error of the case before, so the value checked below was set by this call.
    SetLastError(0);
    EXPECT_EQ(BuildModelControlBlock(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  McbSpec spec;
  spec.modelIndex = 3;  // one past the table
  EXPECT_EQ(BuildModelControlBlock(spec), nullptr);
}

// Puts tables in both rows of the pair, so taking the wrong row or both would show in the sizes.
// The state part starts after both document pieces and both printer pieces: 2396 + 40 + 764 + 12 =
// 3212, which equals 3160 + 52.
TEST(AddOnParts, OneAddOnMovesThePrinterAndStateParts) {
  FakeAddOn addOn(40, 12, 24, 0xA0);
  McbSpec spec;
  spec.addOnTables[20] = &addOn.table;
  spec.addOnTables[21] = &addOn.table;  // the UI side's row: not taken here
  const velq::test::McbPtr mcb = BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(mcb->iOffsetPS, 2396 + 40);
  EXPECT_EQ(mcb->iOffsetSS, 3160 + 40 + 12);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, 4252 + 40 + 12 + 24);
  const ADDONENTRY& e = McbAddOns(mcb.get())[0];
  EXPECT_EQ(e.lpAddOnFuncTable, &addOn.table);
  EXPECT_EQ(e.iOffsetDS, 2396);              // right after the model's document part
  EXPECT_EQ(e.iOffsetPS, 2396 + 40 + 764);   // right after the model's printer part
  EXPECT_EQ(e.iOffsetSS, 4252 + 40 + 12);    // right after the model's state part
  // The parts hold their defaults, and references still find the model's fields.
  EXPECT_EQ(*Bytes(mcb.get(), e.iOffsetDS), 0xA0);
  EXPECT_EQ(*Bytes(mcb.get(), e.iOffsetPS), 0xA1);
  // Reads the last of the 24 state bytes, so the piece must have been copied in full and not just
  // started at the right place.
  EXPECT_EQ(*Bytes(mcb.get(), e.iOffsetSS + 23), 0xA2);
  EXPECT_EQ(ReadInt(mcb.get(), ModelGetOffsetUICB(2003)), 16);  // iPrinterMemory
  // References count from the start of their part, so 3140 - 2396 = 744 stays valid although the
  // part itself now begins at 2436.
  EXPECT_EQ(ReadInt(mcb.get(), 0x4000 | (3140 - 2396)), 12);     // iType1Threshold
  EXPECT_EQ(ReadInt(mcb.get(), 0xC000), 4);                      // iPrinterClass
  EXPECT_EQ(ReadInt(mcb.get(), 0x8000 | 2392), 333);             // the document part did not move
  // Counts the document pieces after the 220 public bytes, 2216 here; printer and state parts are
  // not included.
  EXPECT_EQ(mcb->lpDefaultDM->dm.dmDriverExtra, 2396 + 40 - 220);
  EXPECT_EQ(mcb->lpDefaultDM->iOffsetSS, mcb->iOffsetSS);
}

// Pieces of the same part stack in the order of the add-ons. The sums are 40 + 8 = 48 for
// document, 12 + 100 = 112 for printer and 24 + 4 = 28 for state. The second printer piece starts
// at 3160 + 48 + 12 = 3220, and the model's state part follows it at 3320.
TEST(AddOnParts, TwoAddOnsStackTheirPartsInOrder) {
  ModuleTable modules(24);
  FakeAddOn first(40, 12, 24, 0x10), second(8, 100, 4, 0x20);
  McbSpec spec;
  spec.modelData = &modules.md;
  spec.addOnTables[20] = &first.table;
  // Row 22 is the rendering row of the second pair, which exists because the table was made with
  // 24 rows.
  spec.addOnTables[22] = &second.table;
  const velq::test::McbPtr mcb = BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  ASSERT_EQ(mcb->iNumberOfAddOns, 2);
  const ADDONENTRY* e = McbAddOns(mcb.get());
  EXPECT_EQ(e[0].iOffsetDS, 2396);
  EXPECT_EQ(e[1].iOffsetDS, 2396 + 40);
  EXPECT_EQ(e[0].iOffsetPS, 3160 + 48);
  EXPECT_EQ(e[1].iOffsetPS, 3160 + 48 + 12);
  EXPECT_EQ(mcb->iOffsetSS, 3160 + 48 + 112);
  EXPECT_EQ(e[0].iOffsetSS, 4252 + 48 + 112);
  EXPECT_EQ(e[1].iOffsetSS, 4252 + 48 + 112 + 24);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, 4252 + 48 + 112 + 28);
  // The last byte of the second add-on's 100 printer bytes, just before the model's state part.
  EXPECT_EQ(*Bytes(mcb.get(), e[1].iOffsetPS + 99), 0x21);
  EXPECT_EQ(ReadInt(mcb.get(), 0xC000), 4);
}

// Naming a reserved row raises the add-on count to 2 on both sides, yet they fill the slots
// differently. The rendering side puts row 20 in slot 0 and leaves slot 1 empty, so just its 76
// bytes are added; the UI side adds the 48 bytes of row 7 as well. A DEVMODE size from one side
// therefore need not fit the other.
TEST(AddOnParts, ANamedReservedRowTakesTheFirstSlot) {
  ModuleTable modules(22);
  modules.rows_[7].pszFileName = u"Velq2tZR.DLL";
  FakeAddOn reserved(16, 16, 16, 0x30), rendering(40, 12, 24, 0x40);
  McbSpec spec;
  spec.modelData = &modules.md;
  spec.addOnTables[7] = &reserved.table;
  spec.addOnTables[20] = &rendering.table;
  const velq::test::McbPtr mcb = BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  ASSERT_EQ(mcb->iNumberOfAddOns, 2);
  // The rendering side loads nothing for row 7 and counts on from row 0's kind word.
  const ADDONENTRY* e = McbAddOns(mcb.get());
  EXPECT_EQ(e[0].lpAddOnFuncTable, &rendering.table);
  // A record kind of 0 marks a slot that was counted but not filled, so code that walks the
  // records by count can meet one.
  EXPECT_EQ(e[1].iRecordKind, 0);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, 4252 + 76);
  // The UI side takes row 7, then the row of row 0's kind word.
  spec.uiSide = true;
  const velq::test::McbPtr ui = BuildModelControlBlock(spec);
  ASSERT_NE(ui, nullptr);
  const ADDONENTRY* u = McbAddOns(ui.get());
  EXPECT_EQ(u[0].lpAddOnFuncTable, &reserved.table);
  EXPECT_EQ(u[1].lpAddOnFuncTable, &rendering.table);
  EXPECT_EQ(u[1].iOffsetDS, 2396 + 16);
  EXPECT_EQ(ui->iCompleteDevmodeSize, 4252 + 48 + 76);
}

// Both rows have a table, but the total grows by 8 + 4 + 4 = 16, so the 40 document bytes of the
// rendering row are not counted.
TEST(AddOnParts, TheUISideTakesTheOddRow) {
  FakeAddOn rendering(40, 0, 0, 0x50), ui(8, 4, 4, 0x60);
  McbSpec spec;
  spec.uiSide = true;
  spec.addOnTables[20] = &rendering.table;
  spec.addOnTables[21] = &ui.table;
  const velq::test::McbPtr mcb = BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(McbAddOns(mcb.get())[0].lpAddOnFuncTable, &ui.table);
  EXPECT_EQ(mcb->iCompleteDevmodeSize, 4252 + 16);
  EXPECT_EQ(mcb->fStartDocQuery, 1);
}

}  // namespace
