// DrvEnablePDEV's choice of the core per PDEV (the job-finishing core, the replay of a journal,
// plain PostScript), the job mode it leaves in the PDEV and its settings, and DrvResetPDEV through
// the block's tables with the overlay settings carried over.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/mcb_cache.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using velq::test::GraphicsTest;
namespace setting = velq::model::setting;

// A public DEVMODE with the player's mark, or parts of it.
DEVMODEW Marked(DWORD fields, DWORD flags = 0x205A5651u, DWORD frequency = 0x4C505344u, WORD size = 220) {
  // The default arguments carry the complete mark except for the field bits, so each case below
  // can spoil one part and leave the others right.
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = size;
  dm.dmFields = fields;
  dm.dmDisplayFlags = flags;
  dm.dmDisplayFrequency = frequency;
  return dm;
}

INT StateSetting(DHPDEV p, INT id) {
  auto* pdev = reinterpret_cast<PDEVHEADER*>(p);
  // The PDEV's own DEVMODE lies iDevmodeOffset bytes behind the start of its header. The setting
  // is then found through the offset for its id and copied as a raw INT, independent of the
  // structure's member names.
  auto* dm = reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + pdev->iDevmodeOffset);
  INT v = -1;
  std::memcpy(&v, GetDevmodeEntry(pdev->lpMCB, dm, ModelGetOffsetUICB(id)), sizeof v);
  return v;
}

class CoreChoiceTest : public GraphicsTest {};

TEST_F(CoreChoiceTest, TheDevmodeAndTheModelChooseTheCore) {
  enum Core { kJobFinish, kPostScript };
  struct Case {
    const char* what;
    const char16_t* device;
    bool withDevmode;
    DEVMODEW dm;
    Core core;
    INT mode;
  };
  // A DEVMODE counts as marked when its flags and frequency both match, its size reaches 220 and
  // at least one of the bits 0x200000 and 0x400000 is set. A mark with any of these missing is
  // treated like an ordinary DEVMODE. On a model without a job-finishing core even a complete mark
  // leaves the mode at none.
  const Case cases[] = {
      {"no DEVMODE", u"TEST JF", false, {}, kJobFinish, JOBFINISH_RECORDED},
      {"an unmarked DEVMODE", u"TEST JF", true, Marked(DM_ORIENTATION, 0, 0), kJobFinish, JOBFINISH_RECORDED},
      {"the whole mark", u"TEST JF", true, Marked(0x600000), kPostScript, JOBFINISH_REPLAY},
      {"only 0x200000", u"TEST JF", true, Marked(0x200000), kPostScript, JOBFINISH_REPLAY},
      {"only 0x400000", u"TEST JF", true, Marked(0x400000 | DM_ORIENTATION), kPostScript, JOBFINISH_REPLAY},
      {"neither field bit", u"TEST JF", true, Marked(DM_ORIENTATION), kJobFinish, JOBFINISH_RECORDED},
      {"another family word", u"TEST JF", true, Marked(0x600000, 0x205A5652u), kJobFinish, JOBFINISH_RECORDED},
      {"no DSPL", u"TEST JF", true, Marked(0x600000, 0x205A5651u, 0x4C505345u), kJobFinish, JOBFINISH_RECORDED},
      {"a marked DEVMODE below 220 bytes", u"TEST JF", true, Marked(0x600000, 0x205A5651u, 0x4C505344u, 200),
       kJobFinish, JOBFINISH_RECORDED},
      {"a replay for a model without a job-finishing core", u"TEST PLAIN", true, Marked(0x600000), kPostScript,
       JOBFINISH_NONE},
      {"a model without a job-finishing core", u"TEST PLAIN", false, {}, kPostScript, JOBFINISH_NONE},
      {"a model whose job-finishing core is missing", u"TEST ABSENT JF", false, {}, kPostScript, JOBFINISH_NONE},
  };
  for (const Case& c : cases) {
    // The logs are shared by all cases, so they are emptied for the call counts below to belong to
    // this case alone.
    ClearLogs();
    // Enable takes a pointer to a modifiable DEVMODE, while the case table is const.
    DEVMODEW dm = c.dm;
    DHPDEV p = Enable(c.device, c.withDevmode ? &dm : nullptr);
    ASSERT_NE(p, nullptr) << c.what;
    PDEVHEADER* h = Header(p);
    const _MCB* mcb = h->lpMCB;
    // The job-finishing core is entered only for a recorded job. A replay goes straight to
    // PostScript even though the model has that core.
    EXPECT_EQ(CallsOf(jf_, velq::test::kJfEnableSlot).size(), c.core == kJobFinish ? 1u : 0u) << c.what;
    EXPECT_EQ(CallsOf(core_, 0).size(), 1u) << c.what;  // the PostScript core makes every PDEV
    EXPECT_EQ(h->iJobFinishType, c.mode) << c.what;
    if (c.core == kPostScript) {
      // Without recording, the PDEV uses the control block's PostScript table itself, and the mode
      // stands both in the header and in the settings.
      EXPECT_EQ(h->lpFuncTable, mcb->lpPDLFuncTable) << c.what;
      EXPECT_EQ(h->psoCurrent, nullptr) << c.what;
      EXPECT_EQ(StateSetting(p, setting::iJobFinishType), c.mode) << c.what;
    } else {
      EXPECT_NE(h->lpFuncTable, mcb->lpPDLFuncTable) << c.what << ": the job-finishing core's table";
    }
  }
}

TEST_F(CoreChoiceTest, AMissingJobFinishingCoreLeavesTheBlockWithout) {
  const _MCB* absent = velq::graphics::GetModelDataControlBlock(u"TEST ABSENT JF", nullptr, nullptr);
  ASSERT_NE(absent, nullptr);
  // The block is still created when the core cannot be had. Its three job-finishing fields are
  // null together, and the PostScript table is there, which is why such a model can still print.
  EXPECT_EQ(absent->hJobFinishCore, nullptr);
  EXPECT_EQ(absent->lpJobFinishFuncTable, nullptr);
  EXPECT_EQ(absent->lpJfData, nullptr);
  EXPECT_NE(absent->lpPDLFuncTable, nullptr);
  const _MCB* jf = velq::graphics::GetModelDataControlBlock(u"TEST JF", nullptr, nullptr);
  ASSERT_NE(jf, nullptr);
  EXPECT_NE(jf->hJobFinishCore, nullptr);
  EXPECT_NE(jf->lpJobFinishFuncTable, nullptr);
  EXPECT_NE(jf->lpJfData, nullptr);
}

TEST_F(CoreChoiceTest, HooksOfARecordedJobGoThroughTheJobFinishingCoresTable) {
  DHPDEV p = Enable(u"TEST JF");
  ASSERT_NE(p, nullptr);
  SURFOBJ so{};
  // The surface object leads the hook to its PDEV, and through it to the function table that takes
  // the call.
  so.dhpdev = p;
  // Emptied after the enable, so that only the text call is counted below.
  ClearLogs();
  using TextOut = BOOL (*)(SURFOBJ*, void*, void*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
  EXPECT_TRUE(Fn<TextOut>(INDEX_DrvTextOut)(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            0x0D0D));
  ASSERT_EQ(CallsOf(jf_, velq::test::kJfTextOutSlot).size(), 1u);
  EXPECT_EQ(CallsOf(jf_, velq::test::kJfTextOutSlot)[0].arg, 0x0D0Du);
  // Slot 6 is the PostScript core's text entry, which must stay unused while the job is being
  // recorded.
  EXPECT_EQ(CallsOf(core_, 6).size(), 0u);
}

TEST_F(CoreChoiceTest, ResetGoesThroughTheBlocksTablesAndCarriesTheOverlaySettings) {
  auto reset = Fn<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV);
  struct Case {
    const char16_t* device;
    size_t jfResets;
  };
  // Both models must reset the PostScript core once, but only the one with a job-finishing core
  // resets that core as well.
  for (const Case& c : {Case{u"TEST JF", 1}, Case{u"TEST PLAIN", 0}}) {
    DHPDEV oldPdev = Enable(c.device);
    DHPDEV newPdev = Enable(c.device);
    ASSERT_NE(oldPdev, nullptr);
    ASSERT_NE(newPdev, nullptr);
    _CDEVMODE* from = Settings(oldPdev);
    from->iMacroMode = 1;
    from->iMacroID = 5;
    from->fMacroQuery = TRUE;
    from->iMacroDest = 2;
    // 259 letters and the terminator fill the 260 characters of the field exactly, the longest
    // name that passes through uncut.
    for (int i = 0; i < 259; ++i) from->szMacro[i] = static_cast<WCHAR>(u'a' + i % 26);
    from->szMacro[259] = 0;
    ClearLogs();
    ASSERT_TRUE(reset(oldPdev, newPdev));
    EXPECT_EQ(CallsOf(jf_, velq::test::kJfResetSlot).size(), c.jfResets);
    ASSERT_EQ(CallsOf(core_, 1).size(), 1u);
    // The old PDEV comes first and the new one second; swapping them would carry the settings the
    // wrong way.
    EXPECT_EQ(CallsOf(core_, 1)[0].pdev, oldPdev) << "(old, new) as given";
    EXPECT_EQ(CallsOf(core_, 1)[0].arg, reinterpret_cast<uintptr_t>(newPdev));
    const _CDEVMODE* to = Settings(newPdev);
    EXPECT_EQ(to->iMacroMode, 1);
    EXPECT_EQ(to->iMacroID, 5);
    EXPECT_EQ(to->fMacroQuery, TRUE);
    EXPECT_EQ(to->iMacroDest, 2);
    EXPECT_EQ(std::memcmp(to->szMacro, from->szMacro, sizeof to->szMacro), 0) << "259 characters whole";

    // A name that fills the field is cut to 259 characters and terminated.
    for (int i = 0; i < 260; ++i) from->szMacro[i] = u'z';
    // All 260 characters are z now and the source has no terminator. The copy must keep z at 258
    // and put the 0 at 259. The pointer to the new settings still holds, since the same PDEV is
    // reset again.
    ASSERT_TRUE(reset(oldPdev, newPdev));
    EXPECT_EQ(to->szMacro[258], u'z');
    EXPECT_EQ(to->szMacro[259], 0);

    // A reset the core refuses carries nothing over.
    from->iMacroID = 9;
    // Makes the PostScript core refuse the reset. The new PDEV must then keep the 5 of the earlier
    // resets instead of taking the 9. The switch is turned back because the next model in the loop
    // uses the same core.
    core_->resultFalse = 1;
    EXPECT_FALSE(reset(oldPdev, newPdev));
    core_->resultFalse = 0;
    EXPECT_EQ(to->iMacroID, 5);
  }
}

}  // namespace
