// The job-finishing decision's test frame: a family-A control block from the test builder whose
// PostScript core table is a copy of the real one (slot 29, the evaluator, is the core's own;
// slot 49 is what a test puts there), a DEVMODE from the model layer's default, a scripted model
// job-finishing callback, and a printable form of the finishing record for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/jobfinish.h"
#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/functable.h"
#include "pscore/pdev/pdev.h"
#include "tests/support/mcb_builder.h"

namespace velq::finishing::test {

// Every field of a record, by name.
inline std::string Describe(const JOBFINISHREC& r) {
  const BORDERSPEC& b = r.BorderSpec;
  const ROTATIONREC& o = r.RotationRec;
  char text[640];
  std::snprintf(text, sizeof text,
                "res0=%u booklet=%u border{kind=%#x marks=%u cr=%u style=%u w=%u w2=%u gap=%u extra=%u,%u,%u,%u} "
                "rot{kind=%u p=%u l=%u f1=%u f2=%u f3=%u mode=%u p2=%u l2=%u ap=%u al=%u} layoutKind=%u res49=%u "
                "type=%u cols=%u rows=%u order=%u instr=%u gutter=%u creep=%u sig=%u pos=%#x scale=%u units=%u "
                "change=%#x overlap=%u flags=%#x",
                r.wReserved0, r.wBooklet, b.wBorderKind, b.wBorderMarks, b.crBorder, b.wLineStyle, b.wLineWidth,
                b.wLineWidth2, b.wLineGap, b.BorderExtra[0], b.BorderExtra[1], b.BorderExtra[2], b.BorderExtra[3],
                o.wRotKind, o.wRotPortrait, o.wRotLandscape, o.bRotFlip1, o.bRotFlip2, o.bRotFlip3, o.wRotMode,
                o.wRotPortrait2, o.wRotLandscape2, o.wAnglePortrait, o.wAngleLandscape, r.wPageLayoutKind,
                r.wReserved49, r.wLayoutType, r.wNupColumns, r.wNupRows, r.wPageOrder, r.bInstructionPages,
                r.wBookletGutter, r.wBookletCreep, r.wSignaturePages, r.wPosition, r.wScalePercent, r.wBorderUnits,
                r.wPageChangeMode, r.wPosterOverlap, r.wJobFinishFlags);
  return text;
}

// The PostScript core's job-finishing check as its table gives it: the DEVMODE's fDownloadingFont,
// then for N-up the model's answer to code 4, which may take N-up off the record.
inline BOOL CheckJobFinishCopy(_MCB* mcb, _CDEVMODE* dm, JOBFINISHREC* rec, BOOL* downloadingFont) {
  const velq::pscore::CoreSettings s{mcb, dm};
  *downloadingFont = velq::pscore::GetRawSetting(s, velq::model::setting::fDownloadingFont) != 0 ? TRUE : FALSE;
  if ((rec->wJobFinishFlags & JFREC_NUP) == 0 || velq::pscore::QueryJobFinishOption(mcb, nullptr, dm) != 0) {
    return *downloadingFont ? FALSE : TRUE;
  }
  rec->wJobFinishFlags &= static_cast<WORD>(~(JFREC_NUP | JFREC_BORDERS));
  rec->wLayoutType = JFLAYOUT_PLAIN;
  rec->wNupColumns = 0;
  rec->wNupRows = 0;
  return FALSE;
}

// A model job-finishing callback whose answers a test scripts.
struct ScriptedModel {
  std::function<BOOL(INT code, void* data)> answer;
  std::vector<INT> codes;  // the codes asked, in order
};
inline ScriptedModel* gScripted = nullptr;
inline BOOL ScriptedJobFinishCallBack(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  if (gScripted == nullptr) return FALSE;
  gScripted->codes.push_back(code);
  return gScripted->answer ? gScripted->answer(code, data) : FALSE;
}

class JfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mcb = velq::test::BuildModelControlBlock(velq::test::McbSpec{});
    ASSERT_NE(mcb, nullptr);
    table = velq::pscore::CoreFuncTable();
    table.apfnSlots[CORE_SLOT_CHECKJOBFINISH] = nullptr;
    mcb->lpPDLFuncTable = &table;
    const auto* descriptors = static_cast<const JFDATA* const*>(mcb->lpModelData->lpModules[8].lpData);
    ASSERT_NE(descriptors, nullptr);
    family = descriptors[0];
    ASSERT_NE(family, nullptr);
    mcb->lpJfData = family;
    mcb->pfnModelJobFinishCallBack = ScriptedJobFinishCallBack;
    gScripted = &model;
    ResetDevmode();
  }
  void TearDown() override { gScripted = nullptr; }

  void ResetDevmode() {
    const BYTE* d = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
    image.assign(d, d + mcb->iCompleteDevmodeSize);
  }
  _CDEVMODE* dm() { return reinterpret_cast<_CDEVMODE*>(image.data()); }
  void Set(const char* name, INT value) {
    const auto* f = velq::model::kLayout.Find(name);
    ASSERT_NE(f, nullptr) << name;
    std::memcpy(image.data() + f->offset, &value, sizeof value);
  }
  // A descriptor of the test's own, starting as a copy of the family's.
  JFDATA& OwnDescriptor() {
    own = *family;
    mcb->lpJfData = &own;
    return own;
  }
  static VALUEREF RefOf(const char* name) {
    return velq::model::kLayout.RefOf(*velq::model::kLayout.Find(name));
  }

  velq::test::McbPtr mcb;
  COREFUNCTABLE table{};
  const JFDATA* family = nullptr;
  JFDATA own{};
  ScriptedModel model;
  std::vector<BYTE> image;
};

}  // namespace velq::finishing::test
