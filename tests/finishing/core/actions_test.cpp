// The page action lists on PDEVs the PostScript core makes: the flow of return, end and if (the
// conditions through the core's evaluator on the DEVMODE, the PDEV's change-detection copy and its
// page count), the add-on action and the model's write callback, and the bounded return stack.
#include <gtest/gtest.h>

#include <vector>

#include "finishing/core/jf_actions.h"
#include "model/programs_a.h"
#include "tests/pscore/fixtures/pdev_fixture.h"

namespace velq::finishing::test {
namespace {

namespace cond = velq::model::cond;
using velq::model::F;

// The arguments of one write callback, kept so that a test can check after the run which entries
// ran, in what order and with which operands.
struct Call {
  INT id, value, pageCount;
  bool operator==(const Call&) const = default;
};
// The write callback is handed no pointer to the fixture, so it finds the recording vector through
// this global. While it is null, calls are dropped.
std::vector<Call>* gCalls = nullptr;

INT RecordWrite(_MCB*, void*, _CDEVMODE*, INT id, INT value, INT pageCount) {
  if (gCalls != nullptr) gCalls->push_back({id, value, pageCount});
  return id;
}

// The programs are named constants because the conditions below store only a pointer to their
// data, which has to outlive each run.
constexpr auto kFalse = cond::Program(cond::Lit(0));
constexpr auto kPageThree = cond::Program(cond::Extra() == 3);
constexpr auto kCopiesFive = cond::Program(F("iCopies") == 5);
constexpr auto kShadowCopiesSeven = cond::Program(cond::InB(F("iCopies")) == 7);

// The second number is the id and the third the value, ten times the id, so operands that are
// swapped or taken from another entry show up in the recorded call.
constexpr ACTIONCALLBACK kCb1{0, 1, 10}, kCb2{0, 2, 20}, kCb3{0, 3, 30};
constexpr ACTIONTEXT kText{0, "%!", 0, 2, 0};
constexpr ACTIONTEXTREF kTextRef{&kText};

// Then-lists record 1 and else-lists record 3, so the recorded id tells which branch ran.
const ACTIONENTRY kThen1[] = {ActionCallback(&kCb1), ActionReturn()};
// An end treated as a return would let the calling list go on and record 2; an end passed over
// would record 3.
const ACTIONENTRY kThen1End[] = {ActionCallback(&kCb1), ActionEnd(), ActionCallback(&kCb3)};
const ACTIONENTRY kElse3[] = {ActionCallback(&kCb3), ActionReturn()};

// The operands are the condition's program, the list to run when it holds and the list to run when
// it does not, which may be null.
const ACTIONCONDITION kIfTrue{velq::model::DepTrue.data(), kThen1, kElse3};
const ACTIONCONDITION kIfFalse{kFalse.data(), kThen1, kElse3};
const ACTIONCONDITION kIfFalseNoElse{kFalse.data(), kThen1, nullptr};
const ACTIONCONDITION kIfTrueEnds{velq::model::DepTrue.data(), kThen1End, nullptr};
const ACTIONCONDITION kIfPage{kPageThree.data(), kThen1, kElse3};
const ACTIONCONDITION kIfCopies{kCopiesFive.data(), kThen1, kElse3};
const ACTIONCONDITION kIfShadow{kShadowCopiesSeven.data(), kThen1, kElse3};

// The if runs kThen1, which records 1 and returns to the entry after the if; that records 2, and
// the end stops the run, giving 1, 2.
const ACTIONENTRY kThenGoesOn[] = {ActionIf(&kIfTrue), ActionCallback(&kCb2), ActionEnd()};
const ACTIONENTRY kElseGoesOn[] = {ActionIf(&kIfFalse), ActionCallback(&kCb2), ActionEnd()};
const ACTIONENTRY kNoListGoesOn[] = {ActionIf(&kIfFalseNoElse), ActionCallback(&kCb2), ActionEnd()};
const ACTIONENTRY kEndInSubList[] = {ActionIf(&kIfTrueEnds), ActionCallback(&kCb2), ActionEnd()};
const ACTIONENTRY kTopReturn[] = {ActionCallback(&kCb1), ActionReturn(), ActionCallback(&kCb2), ActionEnd()};
// Only callback 2 can leave a record. It stands last, so its id shows that none of the entries
// before it stopped the run.
const ACTIONENTRY kOthersIgnored[] = {ActionText(&kTextRef), ActionSnippet(&kTextRef), ActionFlags(1),
                                      ActionIf(nullptr),     ActionCallback(nullptr),  ActionAddOn(nullptr),
                                      ActionCallback(&kCb2), ActionEnd()};
// Nothing follows the if in these three lists, so a run records exactly one call: 1 when the
// condition holds, 3 when it does not.
const ACTIONENTRY kOnPage[] = {ActionIf(&kIfPage), ActionEnd()};
const ACTIONENTRY kOnCopies[] = {ActionIf(&kIfCopies), ActionEnd()};
const ACTIONENTRY kOnShadow[] = {ActionIf(&kIfShadow), ActionEnd()};

class ActionLists : public velq::pscore::test::PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    // Bind writes into the mcb of the base fixture, so the base set-up has to come first.
    Bind();
  }
  void TearDown() override {
    // The vector is a member of this fixture, so the global must not outlive it.
    gCalls = nullptr;
    PdevTest::TearDown();
  }
  // Installs the function table and the recording callback in the current mcb. A test that
  // switches models with UseModel calls this again before it makes its PDEV.
  void Bind() {
    mcb->lpPDLFuncTable = table;
    mcb->pfnModelWriteCallBack = RecordWrite;
    gCalls = &calls;
  }
  PDEVHEADER* NewPdev() {
    velq::pscore::PDEV* p = Enable();
    return p != nullptr ? &p->header : nullptr;
  }
  std::vector<Call> calls;
};

TEST_F(ActionLists, FlowOfTheOpcodes) {
  PDEVHEADER* pdev = NewPdev();
  ASSERT_NE(pdev, nullptr);
  pdev->iPageCount = 4;
  struct Case {
    const char* what;
    const ACTIONENTRY* list;
    std::vector<INT> ids;
  } cases[] = {
      {"a then-list ending with return goes on after the if", kThenGoesOn, {1, 2}},
      {"an else-list likewise", kElseGoesOn, {3, 2}},
      {"no list to run: the next entry", kNoListGoesOn, {2}},
      {"an end inside a sub-list ends the run", kEndInSubList, {1}},
      {"a return from the list itself ends the run", kTopReturn, {1}},
      {"other opcodes and missing operands are passed over", kOthersIgnored, {2}},
      {"no list", nullptr, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_TRUE(jfRunActionList(pdev, c.list, pdev->lpDevmode)) << c.what;
    std::vector<INT> ids;
    for (const Call& k : calls) {
      ids.push_back(k.id);
      EXPECT_EQ(k.value, k.id * 10) << c.what;
      EXPECT_EQ(k.pageCount, 4) << c.what;
    }
    EXPECT_EQ(ids, c.ids) << c.what;
  }
  // The cast back from the header relies on the header standing at the very start of the PDEV.
  EXPECT_EQ(Output(reinterpret_cast<velq::pscore::PDEV*>(pdev)), "") << "the text opcodes write nothing";
}

// Conditions read the DEVMODE as buffer A, the PDEV's change-detection copy as buffer B and the
// page count as the extra value.
TEST_F(ActionLists, ConditionsSeeTheDevmodeTheShadowCopyAndThePageCount) {
  PDEVHEADER* pdev = NewPdev();
  ASSERT_NE(pdev, nullptr);
  // The run gets this copy instead of the PDEV's own DEVMODE, so the test can set the copies of
  // buffer A and of the shadow independently.
  std::vector<BYTE> dm(static_cast<size_t>(mcb->iCompleteDevmodeSize));
  std::memcpy(dm.data(), pdev->lpDevmode, dm.size());
  // The shadow offset counts bytes from the start of the PDEV.
  auto* shadow = reinterpret_cast<BYTE*>(pdev) + pdev->iShadowDevmodeOffset;
  auto* image = reinterpret_cast<_CDEVMODE*>(dm.data());
  // The two buffers hold 5 and 7 in opposite places, so reading the wrong one picks the other
  // branch. With 5 in the DEVMODE and 7 in the shadow, kOnCopies records 1; had it read the
  // shadow, it would record 3.
  struct Case {
    const char* what;
    const ACTIONENTRY* list;
    INT pageCount, copies, shadowCopies;
    INT id;
  } cases[] = {
      {"page 3", kOnPage, 3, 1, 1, 1},          {"page 2", kOnPage, 2, 1, 1, 3},
      {"DEVMODE 5 copies", kOnCopies, 1, 5, 7, 1}, {"DEVMODE 7 copies", kOnCopies, 1, 7, 5, 3},
      {"shadow 7 copies", kOnShadow, 1, 5, 7, 1},  {"shadow 5 copies", kOnShadow, 1, 7, 5, 3},
  };
  for (const Case& c : cases) {
    calls.clear();
    pdev->iPageCount = c.pageCount;
    velq::pscore::test::StoreNamed(dm.data(), "iCopies", c.copies);
    velq::pscore::test::StoreNamed(shadow, "iCopies", c.shadowCopies);
    EXPECT_TRUE(jfRunActionList(pdev, c.list, image)) << c.what;
    ASSERT_EQ(calls.size(), 1u) << c.what;
    EXPECT_EQ(calls[0].id, c.id) << c.what;
  }
}

// Fifty nested ifs run; the fifty-first stops the run.
TEST_F(ActionLists, TheReturnStackHoldsFifty) {
  PDEVHEADER* pdev = NewPdev();
  ASSERT_NE(pdev, nullptr);
  static const ACTIONCALLBACK innermost{0, 99, 990}, after{0, 1000, 10000};
  for (int depth : {1, 49, 50, 51, 80}) {
    // Both vectors get their full size up front, because the entries keep pointers to their
    // elements and growth would move them.
    std::vector<ACTIONCONDITION> conds(static_cast<size_t>(depth));
    std::vector<std::vector<ACTIONENTRY>> lists(static_cast<size_t>(depth) + 1);
    lists[static_cast<size_t>(depth)] = {ActionCallback(&innermost), ActionReturn()};
    // Built from the innermost list outwards, since each condition takes the address of the next
    // list's data, which must already be filled. For depth 2, lists[0] leads to lists[1] and that
    // to lists[2], which records 99; two returns then lead back to lists[0], which records 1000.
    for (int k = depth - 1; k >= 0; --k) {
      const size_t i = static_cast<size_t>(k);
      conds[i] = ACTIONCONDITION{velq::model::DepTrue.data(), lists[i + 1].data(), nullptr};
      if (k == 0) {
        lists[i] = {ActionIf(&conds[i]), ActionCallback(&after), ActionEnd()};
      } else {
        lists[i] = {ActionIf(&conds[i]), ActionReturn()};
      }
    }
    calls.clear();
    const BOOL ran = jfRunActionList(pdev, lists[0].data(), pdev->lpDevmode);
    std::vector<INT> ids;
    for (const Call& k : calls) ids.push_back(k.id);
    // The 1000 shows that each level was unwound. Past the limit, the run fails on the way in,
    // before the innermost callback, so nothing is recorded.
    if (depth <= JF_ACTION_RETURN_DEPTH) {
      EXPECT_TRUE(ran) << depth;
      EXPECT_EQ(ids, (std::vector<INT>{99, 1000})) << depth;
    } else {
      EXPECT_FALSE(ran) << depth;
      EXPECT_TRUE(ids.empty()) << depth;
    }
  }
}

struct AddOnCall {
  void* pdev;
  _CDEVMODE* dm;
  INT a, id, b, pageCount;
  void* documentPart;
  void* printerPart;
};
std::vector<AddOnCall>* gAddOnCalls = nullptr;
INT RecordAddOn(_MCB*, void* pdev, _CDEVMODE* dm, INT a, INT id, INT b, INT pageCount, void* doc, void* prt) {
  if (gAddOnCalls != nullptr) gAddOnCalls->push_back({pdev, dm, a, id, b, pageCount, doc, prt});
  return 1;
}

TEST_F(ActionLists, AddOnActionsReachTheAddOnWithItsParts) {
  ADDONFUNCTABLE addOn{};
  addOn.iAddOnId = ADDON_ID_WATERMARK;
  addOn.cbDocPart = 16;
  addOn.cbPrinterPart = 8;
  // The cast hides the signature from the compiler, so RecordAddOn's parameters must match the
  // arguments the action runner passes.
  addOn.pfnAction = reinterpret_cast<PFN_MODELHOOK>(&RecordAddOn);
  velq::test::McbSpec spec;
  spec.addOnTables[20] = &addOn;
  UseModel(spec);
  Bind();
  ASSERT_GE(mcb->iNumberOfAddOns, 1);
  PDEVHEADER* pdev = NewPdev();
  ASSERT_NE(pdev, nullptr);
  pdev->iPageCount = 2;
  static const ACTIONADDON watermark{11, ADDON_ID_WATERMARK, 22}, other{1, 7, 2};
  // The entry with the foreign id comes first, so the watermark's call also shows that an
  // unmatched id does not stop the list.
  const ACTIONENTRY list[] = {ActionAddOn(&other), ActionAddOn(&watermark), ActionEnd()};
  std::vector<AddOnCall> got;
  gAddOnCalls = &got;
  EXPECT_TRUE(jfRunActionList(pdev, list, pdev->lpDevmode));
  // The vector is local to this test, so the global is cleared as soon as the run is over.
  gAddOnCalls = nullptr;
  ASSERT_EQ(got.size(), 1u) << "only the add-on with the operand's id";
  const ADDONENTRY& entry = McbAddOns(mcb.get())[0];
  // Both parts of the add-on lie inside the DEVMODE block, at the offsets its entry gives from the
  // block's start.
  BYTE* base = reinterpret_cast<BYTE*>(pdev->lpDevmode);
  EXPECT_EQ(got[0].pdev, pdev);
  EXPECT_EQ(got[0].dm, pdev->lpDevmode);
  EXPECT_EQ(got[0].a, 11);
  EXPECT_EQ(got[0].id, ADDON_ID_WATERMARK);
  EXPECT_EQ(got[0].b, 22);
  EXPECT_EQ(got[0].pageCount, 2);
  EXPECT_EQ(got[0].documentPart, base + entry.iOffsetDS);
  EXPECT_EQ(got[0].printerPart, base + entry.iOffsetPS);

  // An add-on without an action entry is passed over.
  addOn.pfnAction = nullptr;
  gAddOnCalls = &got;
  got.clear();
  EXPECT_TRUE(jfRunActionList(pdev, list, pdev->lpDevmode));
  gAddOnCalls = nullptr;
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace velq::finishing::test
