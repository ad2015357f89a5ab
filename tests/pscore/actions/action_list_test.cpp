// The action-list interpreter on synthetic lists: texts and their flags, conditions, selections,
// values and texts at places, callbacks, add-ons, list groups, loops, sub-lists and their depth,
// the shadow-copy flags, injection points and model events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/setting_ids.h"
#include "model/valueref.h"
#include "pscore/actions/model_events.h"
#include "pscore/actions/option_access.h"
#include "tests/pscore/fixtures/action_fixture.h"
#include "tests/pscore/fixtures/option_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// ---- Texts ----------------------------------------------------------------------------------

constexpr ACTIONTEXT kPlain = Text("plain\n");
// The digits between the angle brackets are written as the bytes they name and the brackets are
// dropped: 42 and 43 are B and C, so the line comes out as ABCD.
constexpr ACTIONTEXT kHex = Text("A<4243>D\n", ACTIONTEXT_HEX);
// The length field decides how much is written, not the terminating NUL: with length 0 the text
// stays out although its pointer is set.
constexpr ACTIONTEXT kEmpty = ACTIONTEXT{0, "never", 0, 0, 0};
// Neither a text nor a resource id: the entry writes nothing and the run goes on to the next one.
constexpr ACTIONTEXT kNothing = ACTIONTEXT{0, nullptr, 0, 0, 0};
constexpr ACTIONTEXT kFive = Resource(5);
// The resource module gives no text for this id. The run writes nothing for it and still succeeds.
constexpr ACTIONTEXT kMissing = Resource(4711);
constexpr ACTIONTEXT kGuarded = Text("piece\n", ACTIONTEXT_OPEN_GUARD | ACTIONTEXT_CLOSE_GUARD);
// With DSC on, this text gets the opening part of the wrapper but no closing part, which shows
// that the two flags act independently.
constexpr ACTIONTEXT kOpenOnly = Text("open\n", ACTIONTEXT_OPEN_GUARD);
constexpr ACTIONTEXT kPlainOnly = Text("plain only\n", ACTIONTEXT_NOT_ENCAPSULATED);
constexpr ACTIONTEXTREF kPlainRef{&kPlain}, kHexRef{&kHex}, kEmptyRef{&kEmpty}, kNothingRef{&kNothing},
    kFiveRef{&kFive}, kMissingRef{&kMissing}, kGuardedRef{&kGuarded}, kOpenOnlyRef{&kOpenOnly},
    kPlainOnlyRef{&kPlainOnly};

// The entries that write nothing stand between and after those that do, so the output also proves
// that an empty entry does not stop the list.
constexpr ACTIONENTRY kTexts[] = {ActionText(&kPlainRef),   ActionText(&kHexRef),  ActionText(&kEmptyRef),
                                  ActionText(&kNothingRef), ActionText(&kFiveRef), ActionText(&kMissingRef),
                                  ActionEnd()};
constexpr ACTIONENTRY kGuardedTexts[] = {ActionText(&kGuardedRef), ActionText(&kOpenOnlyRef), ActionEnd()};
constexpr ACTIONENTRY kPlainOnlyText[] = {ActionText(&kPlainRef), ActionText(&kPlainOnlyRef), ActionEnd()};

class ActionListTest : public ActionTest {};

TEST_F(ActionListTest, TextsResourcesAndHexRuns) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  BOOL ok = FALSE;
  EXPECT_EQ(Run(pdev, kTexts, &ok), "plain\nABCD\nresource five\n");
  EXPECT_TRUE(ok);
}

// Any DSC setting tried other than 0 turns the wrapper on: fDSC 1 and 2 give the same output. With
// 0 the guard flags are ignored and the bare texts are written.
TEST_F(ActionListTest, TheWrapperGoesAroundGuardedTextsOnlyWithDsc) {
  struct Case {
    INT dsc;
    std::string expected;
  };
  const Case cases[] = {
      {0, "piece\nopen\n"},
      {1, std::string(kGuardOpen) + "piece\n" + kGuardClose + kGuardOpen + "open\n"},
      {2, std::string(kGuardOpen) + "piece\n" + kGuardClose + kGuardOpen + "open\n"},
  };
  for (const Case& c : cases) {
    PDEV* pdev = Make({{setting::fDSC, c.dsc}});
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Run(pdev, kGuardedTexts), c.expected) << "fDSC " << c.dsc;
    // Each case needs a PDEV of its own because the setting is taken over from the DEVMODE when
    // the PDEV is enabled.
    Disable(pdev);
  }
}

// The job's settings decide fEncapsulated when the PDEV is made. Either EPS output or overlay mode
// 1 sets it, while overlay mode 2 does not, so the flag cannot be derived from iMacroMode being
// nonzero.
TEST_F(ActionListTest, TextsForPlainPostScriptAreSkippedWhileEncapsulated) {
  struct Case {
    const char* name;
    Choices settings;
    bool encapsulated;
  };
  const Case cases[] = {
      {"plain PostScript", {}, false},
      {"EPS output", {{setting::iOutputDestination, 1}}, true},
      {"an overlay", {{setting::iMacroMode, 1}}, true},
      {"overlay mode 2", {{setting::iMacroMode, 2}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = Make(c.settings);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(Run(pdev, kPlainOnlyText), c.encapsulated ? "plain\n" : "plain\nplain only\n");
    EXPECT_EQ(pdev->fEncapsulated, c.encapsulated ? TRUE : FALSE);
    Disable(pdev);
  }
}

// ---- Conditions -----------------------------------------------------------------------------

constexpr ACTIONTEXT kThen = Text("then\n"), kElse = Text("else\n"), kAfter = Text("after\n");
constexpr ACTIONTEXTREF kThenRef{&kThen}, kElseRef{&kElse}, kAfterRef{&kAfter};
// The list closes with a return, which takes the run back to the entry behind the condition. An
// end entry here would stop the whole run, and the text after the condition would be missing.
constexpr ACTIONENTRY kThenList[] = {ActionText(&kThenRef), ActionReturn()};
constexpr ACTIONENTRY kElseList[] = {ActionText(&kElseRef), ActionReturn()};
// True when iPageCount is 2. A fresh PDEV fails it, so the tests first see the else branch and
// then set the count to 2 for the other.
constexpr INT kPageIsTwo[] = {-31, 2, -1, -10};
constexpr ACTIONCONDITION kBoth{kPageIsTwo, kThenList, kElseList};
// Without an else list a false condition writes nothing and the run continues with the next entry.
constexpr ACTIONCONDITION kThenOnly{kPageIsTwo, kThenList, nullptr};
constexpr ACTIONCONDITION kAlways{nullptr, kThenList, kElseList};
constexpr ACTIONENTRY kIfBoth[] = {ActionIf(&kBoth), ActionText(&kAfterRef), ActionEnd()};
constexpr ACTIONENTRY kIfThenOnly[] = {ActionIf(&kThenOnly), ActionText(&kAfterRef), ActionEnd()};
constexpr ACTIONENTRY kIfAlways[] = {ActionIf(&kAlways), ActionEnd()};

TEST_F(ActionListTest, ConditionsChooseTheirListAndANullListGoesOn) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Run(pdev, kIfBoth), "else\nafter\n");
  EXPECT_EQ(Run(pdev, kIfThenOnly), "after\n");
  EXPECT_EQ(Run(pdev, kIfAlways), "then\n") << "a NULL program is true";
  // The program is evaluated at each run, so changing the count in the header is enough to make
  // the same constant lists take the other branch.
  pdev->header.iPageCount = 2;
  EXPECT_EQ(Run(pdev, kIfBoth), "then\nafter\n");
  EXPECT_EQ(Run(pdev, kIfThenOnly), "then\nafter\n");
}

// ---- Selections, values and texts at places -------------------------------------------------

constexpr ACTIONTEXT kChoices[] = {Text("zero\n"), Text("one\n"), Text("two\n"), TableEnd("beyond\n")};
// The end marker carries no text here, so a value outside the table writes nothing instead of a
// fallback.
constexpr ACTIONTEXT kChoicesSilentEnd[] = {Text("zero\n"), TableEnd()};
// The value stored at this place in the settings is the index into the table: iCopies 2 picks the
// third entry.
const ACTIONSELECT kByCopies{kChoices, ACTIONLOC_SETTINGS, FieldOffset("iCopies")};
const ACTIONSELECT kByCopiesSilent{kChoicesSilentEnd, ACTIONLOC_SETTINGS, FieldOffset("iCopies")};
const ACTIONENTRY kSelect[] = {ActionSelect(&kByCopies), ActionEnd()};
const ACTIONENTRY kSelectSilent[] = {ActionSelect(&kByCopiesSilent), ActionEnd()};

// Values beyond the last entry and negative ones both end at the marker: 3, 1000 and -1 all write
// "beyond". An index must therefore be checked on both sides before the table is read.
TEST_F(ActionListTest, ASelectionWritesItsEntryOrTheEndMarker) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  const struct {
    INT value;
    const char* text;
  } cases[] = {{0, "zero\n"}, {1, "one\n"}, {2, "two\n"}, {3, "beyond\n"}, {1000, "beyond\n"}, {-1, "beyond\n"}};
  for (const auto& c : cases) {
    StoreNamed(JobCopy(pdev), "iCopies", c.value);
    EXPECT_EQ(Run(pdev, kSelect), c.text) << c.value;
  }
  // This table has one entry, so index 1 already lands on the marker.
  StoreNamed(JobCopy(pdev), "iCopies", 1);
  EXPECT_EQ(Run(pdev, kSelectSilent), "") << "an end marker without text";
}

// The image's offset fields are filled with 100000 and -8 before the run. A reader that trusted
// them would leave the image, so getting 4321 and -77 back proves that the parts are located
// without them.
TEST_F(ActionListTest, ValuesAreReadWithTheBlocksPartOffsetsNotTheImagesOwn) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  _CDEVMODE* job = JobCopy(pdev);
  StoreSetting(job, setting::iJobTimeout, 4321);
  StoreSetting(job, setting::iCopyNumber, -77);
  // Outside input may leave any part offsets in the image itself.
  StoreNamed(job, "iOffsetPS", 100000);
  StoreNamed(job, "iOffsetSS", -8);
  // A place in the printer part is counted from the start of that part, so the part's offset is
  // taken off the field's offset in the whole image. The interpreter adds the start of the part
  // again when it reads.
  static const ACTIONFIELD kTimeout{0, ACTIONLOC_PRINTER, FieldOffset("iJobTimeout") - CDM_A_OFFSET_PS};
  static const ACTIONFIELD kCopyNumber{0, ACTIONLOC_STATE, FieldOffset("iCopyNumber") - CDM_A_OFFSET_SS};
  static const ACTIONFIELD kPdevPages{0, ACTIONLOC_PDEV, static_cast<INT>(offsetof(PDEVHEADER, iPageCount))};
  // 1 << 20 is 1048576, an offset outside the settings. Such a place writes no digits at all, not
  // even a 0.
  static const ACTIONFIELD kOutside{0, ACTIONLOC_SETTINGS, 1 << 20};
  static const ACTIONFIELD kNegative{0, ACTIONLOC_SETTINGS, -4};
  // Location kind 9 is not one the interpreter reads from, so the entry is passed over and the
  // number 64 is not used as an address.
  static const ACTIONFIELD kAbsolute{0, 9, 64};
  static const ACTIONTEXT kBlank = Text(" ");
  static const ACTIONTEXTREF kBlankRef{&kBlank};
  static const ACTIONENTRY kList[] = {ActionDecimal(&kTimeout), ActionText(&kBlankRef), ActionDecimal(&kCopyNumber),
                                      ActionText(&kBlankRef),   ActionDecimal(&kPdevPages), ActionDecimal(&kOutside),
                                      ActionDecimal(&kNegative), ActionDecimal(&kAbsolute), ActionEnd()};
  pdev->header.iPageCount = 12;
  // The last three entries add nothing after the 12, and the run still reaches its end.
  EXPECT_EQ(Run(pdev, kList), "4321 -77 12");
}

// Fields in the job copy need not hold a NUL, so a text read from a place has to be bounded by the
// width of its field as well as by a NUL.
TEST_F(ActionListTest, TextsAtPlacesStopAtTheEndOfTheirField) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // The parentheses come out unchanged: a text at a place is written as it stands, without
  // PostScript escaping.
  std::strcpy(pdev->header.szTitle, "My (Document)");
  _CDEVMODE* job = JobCopy(pdev);
  const auto* user = velq::model::kLayout.Find("szUserName");
  ASSERT_NE(user, nullptr);
  std::memset(reinterpret_cast<BYTE*>(job) + user->offset, 'U', user->width);  // no NUL in the field
  const auto* next = velq::model::kLayout.Find("szIPAddress");
  // The three bytes are the letters and their NUL. They mark this other field, so that a read
  // running on from the user name into it would show up as extra letters in the output.
  std::memcpy(reinterpret_cast<BYTE*>(job) + next->offset, "IP", 3);
  const auto* pin = velq::model::kLayout.Find("szPassword");
  // The five bytes include the NUL. Writing starts at byte 4 of the field, and the place
  // kPinMiddle points there too, so a text may begin inside a field and still ends at the NUL.
  std::memcpy(reinterpret_cast<BYTE*>(job) + pin->offset + 4, "1234", 5);  // in the middle of the field
  static const ACTIONFIELD kTitle{0, ACTIONLOC_PDEV, PDEV_TITLE_OFFSET};
  static const ACTIONFIELD kUser{0, ACTIONLOC_SETTINGS, FieldOffset("szUserName")};
  static const ACTIONFIELD kPinMiddle{0, ACTIONLOC_SETTINGS, FieldOffset("szPassword") + 4};
  // The last offset that still lies inside the settings, paired with the first one outside.
  // Neither adds anything to the expected output.
  static const ACTIONFIELD kLastByte{0, ACTIONLOC_SETTINGS, CDM_A_COMPLETE_SIZE - 1};
  static const ACTIONFIELD kPastEnd{0, ACTIONLOC_SETTINGS, CDM_A_COMPLETE_SIZE};
  static const ACTIONTEXT kBar = Text("|");
  static const ACTIONTEXTREF kBarRef{&kBar};
  static const ACTIONENTRY kList[] = {ActionFieldText(&kTitle), ActionText(&kBarRef),    ActionFieldText(&kUser),
                                      ActionText(&kBarRef),     ActionFieldText(&kPinMiddle), ActionText(&kBarRef),
                                      ActionFieldText(&kLastByte), ActionFieldText(&kPastEnd), ActionEnd()};
  EXPECT_EQ(Run(pdev, kList), "My (Document)|" + std::string(user->width, 'U') + "|1234|");
  // A title that fills its field without a NUL stops there too.
  std::memset(pdev->header.szTitle, 'T', PDEV_TITLE_SIZE);
  static const ACTIONENTRY kTitleOnly[] = {ActionFieldText(&kTitle), ActionEnd()};
  EXPECT_EQ(Run(pdev, kTitleOnly), std::string(PDEV_TITLE_SIZE, 'T'));
}

// ---- Callbacks and add-ons ------------------------------------------------------------------

struct CallRecord {
  void* pdev = nullptr;
  _CDEVMODE* dm = nullptr;
  INT id = 0, value = 0, pages = 0;
  INT calls = 0;
};
// The callback is a plain function pointer and cannot carry test state, so its record is global.
// The test resets it before the first run.
CallRecord gWrite;

INT WriteCallback(_MCB*, void* pdev, _CDEVMODE* dm, INT id, INT value, INT pages) {
  // The new record is built before it is assigned, so gWrite.calls still holds the old count and
  // the counter survives the replacement of the other fields.
  gWrite = CallRecord{pdev, dm, id, value, pages, gWrite.calls + 1};
  auto* header = static_cast<PDEVHEADER*>(pdev);
  // The bytes go through the header's write entry and not straight to the core, which is what lets
  // the test redirect them. The length 7 is "@model" and the line feed, without the NUL.
  header->pfnWriteDev(header, 0, "@model\n", 7);
  return 1;
}

std::string gDiverted;
// Stands in the header's write entry. It keeps the bytes and reports success, so the caller sees
// an ordinary write.
BOOL Divert(PDEVHEADER*, DWORD, const void* data, DWORD length) {
  gDiverted.append(static_cast<const char*>(data), length);
  return TRUE;
}

TEST_F(ActionListTest, TheWriteCallbackGetsItsWordsAndWritesThroughTheHeader) {
  mcb->pfnModelWriteCallBack = WriteCallback;
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  static const ACTIONCALLBACK kCall{0, 3333, 5};
  static const ACTIONENTRY kList[] = {ActionCallback(&kCall), ActionEnd()};
  pdev->header.iPageCount = 4;
  gWrite = CallRecord{};
  EXPECT_EQ(Run(pdev, kList), "@model\n");
  EXPECT_EQ(gWrite.calls, 1);
  EXPECT_EQ(gWrite.pdev, pdev);
  EXPECT_EQ(gWrite.dm, JobCopy(pdev));
  EXPECT_EQ(gWrite.id, 3333);
  EXPECT_EQ(gWrite.value, 5);
  EXPECT_EQ(gWrite.pages, 4);
  // While another core records the job, the model's output goes to its write entry instead.
  gDiverted.clear();
  pdev->header.pfnWriteDev = Divert;
  // Run returns only what reached the core's own output, which gets nothing now, while gDiverted
  // has the seven bytes.
  EXPECT_EQ(Run(pdev, kList), "");
  EXPECT_EQ(gDiverted, "@model\n");
  // Clearing the pointer affects the PDEV that already exists, so the hook is looked up in the
  // control block at run time. A null hook makes the entry do nothing, and the call count stays at
  // 2.
  mcb->pfnModelWriteCallBack = nullptr;
  EXPECT_EQ(Run(pdev, kList), "");
  EXPECT_EQ(gWrite.calls, 2);
}

struct AddOnCall {
  INT a = 0, id = 0, b = 0, pages = 0;
  // The part pointers are kept as distances from the start of the settings, so they can be
  // compared with the offsets in the add-on's record.
  ptrdiff_t docOffset = 0, printerOffset = 0;
  INT calls = 0;
};
AddOnCall gAddOn;
INT AddOnAction(_MCB*, void*, _CDEVMODE* dm, INT a, INT id, INT b, INT pages, void* doc, void* printerPart) {
  const BYTE* base = reinterpret_cast<const BYTE*>(dm);
  gAddOn = AddOnCall{a, id, b, pages, static_cast<const BYTE*>(doc) - base,
                     static_cast<const BYTE*>(printerPart) - base, gAddOn.calls + 1};
  return 0;
}

TEST_F(ActionListTest, AnAddOnActionIsCalledWithItsPartsOfTheSettings) {
  static const BYTE kDocDefaults[16] = {};
  static const BYTE kPrinterDefaults[8] = {};
  static ADDONFUNCTABLE addOn{};
  addOn.iAddOnId = ADDON_ID_WATERMARK;
  addOn.cbDocPart = 16;
  addOn.cbPrinterPart = 8;
  addOn.lpDocDefaults = kDocDefaults;
  addOn.lpPrinterDefaults = kPrinterDefaults;
  // The table holds a generic function pointer. The call is valid only if the caller converts it
  // back to the exact signature of AddOnAction, so a changed parameter list must be changed on
  // both sides.
  addOn.pfnAction = reinterpret_cast<PFN_MODELHOOK>(&AddOnAction);
  velq::test::McbSpec spec;
  spec.addOnTables[20] = &addOn;
  Rebuild(spec);
  ASSERT_EQ(mcb->iNumberOfAddOns, 1);
  const ADDONENTRY& record = McbAddOns(mcb.get())[0];
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  static const ACTIONADDON kWatermark{2, ADDON_ID_WATERMARK, 9};
  // No add-on has this id. The entry comes first in the list, so the single recorded call also
  // shows that an unmatched id does not stop the run.
  static const ACTIONADDON kOther{1, 1234, 1};
  static const ACTIONENTRY kList[] = {ActionAddOn(&kOther), ActionAddOn(&kWatermark), ActionEnd()};
  pdev->header.iPageCount = 3;
  gAddOn = AddOnCall{};
  Run(pdev, kList);
  EXPECT_EQ(gAddOn.calls, 1) << "only the add-on with the id";
  EXPECT_EQ(gAddOn.a, 2);
  EXPECT_EQ(gAddOn.id, ADDON_ID_WATERMARK);
  EXPECT_EQ(gAddOn.b, 9);
  EXPECT_EQ(gAddOn.pages, 3);
  // The parts passed to the action lie inside the job's settings, at the offsets the control block
  // recorded for this add-on.
  EXPECT_EQ(gAddOn.docOffset, record.iOffsetDS);
  EXPECT_EQ(gAddOn.printerOffset, record.iOffsetPS);
}

// ---- List groups and model events -----------------------------------------------------------

constexpr ACTIONTEXT kGroupTexts[] = {Text("prolog\n"),   Text("start doc\n"), Text("start page\n"),
                                      Text("end page\n"), Text("end doc\n"),   Text("abort doc\n")};
constexpr ACTIONTEXTREF kGroupRefs[] = {{&kGroupTexts[0]}, {&kGroupTexts[1]}, {&kGroupTexts[2]},
                                        {&kGroupTexts[3]}, {&kGroupTexts[4]}, {&kGroupTexts[5]}};
// The index is the group number that the test below passes. Each list closes with a return,
// because all groups are run from one list and an end entry in the first would cut off the rest.
constexpr ACTIONENTRY kGroupLists[6][2] = {
    {ActionText(&kGroupRefs[0]), ActionReturn()}, {ActionText(&kGroupRefs[1]), ActionReturn()},
    {ActionText(&kGroupRefs[2]), ActionReturn()}, {ActionText(&kGroupRefs[3]), ActionReturn()},
    {ActionText(&kGroupRefs[4]), ActionReturn()}, {ActionText(&kGroupRefs[5]), ActionReturn()}};

constexpr ACTIONTEXT kEventTexts[] = {Text("ev0\n"),     Text("ev1\n"),     Text("ev2\n"),     Text("ev3\n"),
                                      Text("ev4\n"),     Text("ev8001\n"),  Text("ev8002\n"),  Text("ev8003\n"),
                                      Text("ev8004\n"),  Text("ev8005\n")};
constexpr ACTIONTEXTREF kEventRefs[] = {{&kEventTexts[0]}, {&kEventTexts[1]}, {&kEventTexts[2]}, {&kEventTexts[3]},
                                        {&kEventTexts[4]}, {&kEventTexts[5]}, {&kEventTexts[6]}, {&kEventTexts[7]},
                                        {&kEventTexts[8]}, {&kEventTexts[9]}};
// Each event starts a run of its own, so these lists may close with an end entry. Indexes 0 to 4
// belong to the events 0 to 4, and 5 to 9 to the events from kEventJobControlProlog on.
constexpr ACTIONENTRY kEventLists[10][2] = {
    {ActionText(&kEventRefs[0]), ActionEnd()}, {ActionText(&kEventRefs[1]), ActionEnd()},
    {ActionText(&kEventRefs[2]), ActionEnd()}, {ActionText(&kEventRefs[3]), ActionEnd()},
    {ActionText(&kEventRefs[4]), ActionEnd()}, {ActionText(&kEventRefs[5]), ActionEnd()},
    {ActionText(&kEventRefs[6]), ActionEnd()}, {ActionText(&kEventRefs[7]), ActionEnd()},
    {ActionText(&kEventRefs[8]), ActionEnd()}, {ActionText(&kEventRefs[9]), ActionEnd()}};

// Gives the model two separate sets of lists: the PPD lists, reached by group number, and the
// event lists. Their texts differ, so the output tells which set ran. The assignments are the same
// at each call, so several tests can use the model.
SyntheticModel& ListModel() {
  SyntheticModel& m = Synthetic<41>();
  m.psl2.lpActPrologPPD = kGroupLists[0];
  m.psl2.lpActStartDocPPD = kGroupLists[1];
  m.psl2.lpActStartPagePPD = kGroupLists[2];
  m.psl2.lpActEndPagePPD = kGroupLists[3];
  m.psl2.lpActEndDocPPD = kGroupLists[4];
  m.psl2.lpActAbortDocPPD = kGroupLists[5];
  // The event order differs from the group order: the end of the document is event 1 but group 4,
  // and the start of a page is 2 in both. Keep the indexes in step with the texts when a list is
  // added.
  m.md.lpActStartDoc = kEventLists[0];
  m.md.lpActEndDoc = kEventLists[1];
  m.md.lpActStartPage = kEventLists[2];
  m.md.lpActEndPage = kEventLists[3];
  m.md.lpActAbortDoc = kEventLists[4];
  m.psl2.lpActJCLProlog = kEventLists[5];
  m.psl2.lpActBeforeJobStart = kEventLists[6];
  m.psl2.lpActAfterDocEnd = kEventLists[7];
  m.psl2.lpActStartLogicalPage = kEventLists[8];
  m.psl2.lpActEndLogicalPage = kEventLists[9];
  return m;
}

TEST_F(ActionListTest, ListGroupsRunTheModelsPpdLists) {
  Rebuild(&ListModel().md);
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // Groups 6 and 0xFFFFFFFF do not exist. They are skipped, and the text behind them proves that
  // the run goes on.
  static constexpr ACTIONTEXT kNumbers[] = {Numbered(0), Numbered(1), Numbered(2), Numbered(3),
                                            Numbered(4), Numbered(5), Numbered(6), Numbered(0xFFFFFFFF)};
  static constexpr ACTIONTEXTREF kRefs[] = {{&kNumbers[0]}, {&kNumbers[1]}, {&kNumbers[2]}, {&kNumbers[3]},
                                            {&kNumbers[4]}, {&kNumbers[5]}, {&kNumbers[6]}, {&kNumbers[7]}};
  static constexpr ACTIONENTRY kList[] = {ActionListGroup(&kRefs[0]), ActionListGroup(&kRefs[1]),
                                          ActionListGroup(&kRefs[2]), ActionListGroup(&kRefs[3]),
                                          ActionListGroup(&kRefs[4]), ActionListGroup(&kRefs[5]),
                                          ActionListGroup(&kRefs[6]), ActionListGroup(&kRefs[7]),
                                          ActionText(&kAfterRef),     ActionEnd()};
  EXPECT_EQ(Run(pdev, kList), "prolog\nstart doc\nstart page\nend page\nend doc\nabort doc\nafter\n");
}

TEST_F(ActionListTest, EachModelEventRunsItsList) {
  Rebuild(&ListModel().md);
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // The last two rows are event numbers without a list, which must write nothing.
  const struct {
    INT event;
    const char* text;
  } cases[] = {{kEventStartDocument, "ev0\n"},      {kEventEndDocument, "ev1\n"},
               {kEventStartPage, "ev2\n"},          {kEventEndPage, "ev3\n"},
               {kEventAbort, "ev4\n"},              {kEventJobControlProlog, "ev8001\n"},
               {kEventBeforeJobStart, "ev8002\n"},  {kEventAfterDocumentEnd, "ev8003\n"},
               {kEventStartLogicalPage, "ev8004\n"}, {kEventEndLogicalPage, "ev8005\n"},
               {5, ""},                              {0x8006, ""}};
  for (const auto& c : cases) {
    // Output collects everything the PDEV has written, so each event's share starts at the size
    // noted before it.
    const size_t before = Output(pdev).size();
    RunModelEvent(pdev, c.event);
    EXPECT_EQ(Written(pdev, before), c.text) << std::hex << c.event;
  }
  // The family's own data have none of these lists but the ones of the document issue.
  Rebuild(static_cast<const MODELDATA*>(nullptr));
  PDEV* plain = Make();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ModelEventList(plain, kEventBeforeJobStart), nullptr);
}

// The disabling flag holds back both ways in, a model event and a directly started list. Even the
// plain text at the end of the list is suppressed, not just the group.
TEST_F(ActionListTest, NothingRunsWhileThePdevIsBeingDisabled) {
  Rebuild(&ListModel().md);
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  pdev->out.dwJobFlags |= kJobDisabling;
  RunModelEvent(pdev, kEventStartDocument);
  static constexpr ACTIONTEXT kTwo = Numbered(2);
  static constexpr ACTIONTEXTREF kTwoRef{&kTwo};
  static constexpr ACTIONENTRY kList[] = {ActionListGroup(&kTwoRef), ActionText(&kAfterRef), ActionEnd()};
  RunActionList(pdev, kList, JobCopy(pdev), &pdev->header.PaperGeometry);
  pdev->out.dwJobFlags &= ~kJobDisabling;
  EXPECT_EQ(Output(pdev), "");
}

// ---- Loops, sub-lists and the depth of the return stack -------------------------------------

const ACTIONFIELD kCopiesField{0, ACTIONLOC_SETTINGS, FieldOffset("iCopies")};
// The body prints the loop variable without a separator, so "123" means three passes. Its return
// leads back to the loop for the next pass.
const ACTIONENTRY kPrintCopies[] = {ActionDecimal(&kCopiesField), ActionReturn()};
// Programs that yield the constants 1 and 3, used as start and end values of the loops.
constexpr INT kOne[] = {1, -10}, kThree[] = {3, -10};
// The programs before and after the step give the start and the end, and the end is included: from
// 1 by 1 to 3 gives the passes 1, 2 and 3.
const ACTIONLOOP kUp{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kOne, 1, kThree, kPrintCopies};
const ACTIONLOOP kDown{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kThree, -1, kOne, kPrintCopies};
// A step of 0 does not loop forever: from 3 to 1 the body runs once, with 3.
const ACTIONLOOP kStill{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kThree, 0, kOne, kPrintCopies};
// With step 0 and a start of 1 below the end of 3 the body does not run at all.
const ACTIONLOOP kStillNever{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kOne, 0, kThree, kPrintCopies};
// A positive step with the start 3 already beyond the end 1 makes no pass.
const ACTIONLOOP kEmptyRange{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kThree, 2, kOne, kPrintCopies};
// From 1 by 2 the passes are 1 and 3, and the next value, 5, lies beyond the end.
const ACTIONLOOP kByTwo{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kOne, 2, kThree, kPrintCopies};

TEST_F(ActionListTest, LoopsRunTheirVariableAndGiveItBack) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  const struct {
    const char* name;
    const ACTIONLOOP* loop;
    const char* text;
  } cases[] = {{"up", &kUp, "123"},        {"down", &kDown, "321"},          {"step 0", &kStill, "3"},
               {"step 0, start below end", &kStillNever, ""}, {"empty range", &kEmptyRange, ""},
               {"by two", &kByTwo, "13"}};
  for (const auto& c : cases) {
    // The loop counts in the settings field itself. 42 is a value no loop here produces, so
    // finding it afterwards proves that the field was restored, also when the body did not run.
    StoreNamed(JobCopy(pdev), "iCopies", 42);
    const ACTIONENTRY list[] = {ActionLoop(c.loop), ActionEnd()};
    EXPECT_EQ(Run(pdev, list), c.text) << c.name;
    EXPECT_EQ(ReadNamed(JobCopy(pdev), "iCopies"), 42) << c.name;
  }
}

constexpr ACTIONENTRY kEndInside[] = {ActionText(&kThenRef), ActionEnd()};
// The end entry sits in the called list and stops the caller as well, so the text after the call
// is not written.
constexpr ACTIONENTRY kCallEnd[] = {ActionCall(kEndInside), ActionText(&kAfterRef), ActionEnd()};
// A call of a null list is passed over like a null branch of a condition.
constexpr ACTIONENTRY kCallReturn[] = {ActionCall(kThenList), ActionCall(nullptr), ActionText(&kAfterRef),
                                       ActionEnd()};
constexpr ACTIONENTRY kReturnAtTop[] = {ActionText(&kThenRef), ActionReturn(), ActionText(&kAfterRef), ActionEnd()};

TEST_F(ActionListTest, SubListsReturnAndAnEndStopsTheWholeRun) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Run(pdev, kCallReturn), "then\nafter\n");
  EXPECT_EQ(Run(pdev, kCallEnd), "then\n");
  EXPECT_EQ(Run(pdev, kReturnAtTop), "then\n") << "a return with nothing to return to ends the run";
  // The body closes with an end entry, so the first pass stops the whole run: one "then", no
  // second pass and no text after the loop. The loop variable must be given back on this way out
  // too, hence the check for 9.
  static const ACTIONLOOP kEndingBody{ACTIONLOC_SETTINGS, FieldOffset("iCopies"), kOne, 1, kThree, kEndInside};
  static const ACTIONENTRY kLoopEnding[] = {ActionLoop(&kEndingBody), ActionText(&kAfterRef), ActionEnd()};
  StoreNamed(JobCopy(pdev), "iCopies", 9);
  EXPECT_EQ(Run(pdev, kLoopEnding), "then\n");
  EXPECT_EQ(ReadNamed(JobCopy(pdev), "iCopies"), 9);
}

// A list that calls itself: each level writes one mark; the return stack holds 16 entries, so
// the run writes 17 marks and stops when the 17th call finds it full.
extern const ACTIONENTRY kRecursive[4];
constexpr ACTIONTEXT kMark = Text("x");
constexpr ACTIONTEXTREF kMarkRef{&kMark};
// The text after the call would be written only if the levels returned. It is missing from the
// expected output, so a full stack abandons the run without unwinding it.
const ACTIONENTRY kRecursive[4] = {ActionText(&kMarkRef), ActionCall(kRecursive), ActionText(&kAfterRef),
                                      ActionReturn()};
const ACTIONCONDITION kRecurseIf{nullptr, kRecursive, nullptr};
// The outer list writes the first mark, and its condition takes the first stack entry. The
// remaining 16 marks come from kRecursive, so the total is 17 again.
const ACTIONENTRY kRecursiveIf[] = {ActionText(&kMarkRef), ActionIf(&kRecurseIf), ActionReturn()};

TEST_F(ActionListTest, NestingBeyondTheReturnStackStopsTheRun) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  BOOL ok = TRUE;
  EXPECT_EQ(Run(pdev, kRecursive, &ok), std::string(17, 'x'));
  EXPECT_FALSE(ok);
  // Through a condition's list the calls count the same way.
  ok = TRUE;
  EXPECT_EQ(Run(pdev, kRecursiveIf, &ok), std::string(17, 'x'));
  EXPECT_FALSE(ok);
  // Sixteen levels are fine.
  static const ACTIONENTRY* kChain[17];
  // Seventeen lists make 16 calls, one fewer than the recursion above attempts, so the return
  // stack is filled exactly and not exceeded.
  static ACTIONENTRY levels[17][3];
  for (int i = 16; i >= 0; --i) {
    levels[i][0] = ActionText(&kMarkRef);
    levels[i][1] = i < 16 ? ActionCall(levels[i + 1]) : ActionReturn();
    // Reached when the deeper level has returned. In levels[0] nothing is left to return to, so
    // this entry ends the run normally.
    levels[i][2] = ActionReturn();
    kChain[i] = levels[i];
  }
  // Starts as FALSE so that the TRUE expected below has to come from the run.
  ok = FALSE;
  EXPECT_EQ(Run(pdev, kChain[0], &ok), std::string(17, 'x'));
  EXPECT_TRUE(ok);
}

// ---- Shadow-copy flags, injection points, unknown opcodes -----------------------------------

TEST_F(ActionListTest, FlagsSwitchTheShadowCopies) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // The even values 0, 2 and 4 each switch on one of the three flags, and the odd values 1, 3 and
  // 5 switch them off again. 7 clears all three at once.
  const ACTIONENTRY set[] = {ActionFlags(0), ActionFlags(2), ActionFlags(4), ActionEnd()};
  const ACTIONENTRY clearEach[] = {ActionFlags(1), ActionFlags(3), ActionFlags(5), ActionEnd()};
  const ACTIONENTRY clearAll[] = {ActionFlags(7), ActionEnd()};
  // 6 copies the job settings to the shadow at once and leaves the three flags alone. 99 is not a
  // known value.
  const ACTIONENTRY copyNow[] = {ActionFlags(6), ActionFlags(99), ActionEnd()};
  auto flags = [&] {
    return std::vector<BOOL>{pdev->fCopyShadowAtPageStart, pdev->fCopyShadowAtPageEnd,
                             pdev->out.records.fCopyShadowAfterRecord};
  };
  // Clearing first gives a known start, so the TRUE values after the next list are the work of
  // that list.
  Run(pdev, clearEach);
  EXPECT_EQ(flags(), (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  Run(pdev, set);
  EXPECT_EQ(flags(), (std::vector<BOOL>{TRUE, TRUE, TRUE}));
  Run(pdev, clearAll);
  EXPECT_EQ(flags(), (std::vector<BOOL>{FALSE, FALSE, FALSE}));
  // The two copies have to differ beforehand, or their equality after the copy would prove
  // nothing.
  EXPECT_NE(std::memcmp(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize)), 0);
  Run(pdev, copyNow);
  EXPECT_EQ(std::memcmp(ShadowCopy(pdev), JobCopy(pdev), static_cast<size_t>(pdev->header.iDevmodeSize)), 0);
  EXPECT_EQ(flags(), (std::vector<BOOL>{FALSE, FALSE, FALSE})) << "an unknown value changes nothing";
}

TEST_F(ActionListTest, InjectionPointsRunTheirAlternativeAndUnknownOpcodesAreIgnored) {
  PDEV* pdev = Make();
  ASSERT_NE(pdev, nullptr);
  // An injection point with a list runs it like a call and comes back. One with a null list writes
  // nothing.
  static constexpr ACTIONINJECT kWith{15, kThenList};
  static constexpr ACTIONINJECT kWithout{15, nullptr};
  // Opcode 9 is given a valid text operand and opcode 1000 a null one. The text "plain" does not
  // appear, so an unknown opcode is skipped together with its operand.
  static constexpr ACTIONENTRY kList[] = {ActionInject(&kWith), ActionInject(&kWithout),
                                          ACTIONENTRY{9, 0, &kPlainRef}, ACTIONENTRY{1000, 0, nullptr},
                                          ActionText(&kAfterRef), ActionEnd()};
  EXPECT_EQ(Run(pdev, kList), "then\nafter\n");
}

}  // namespace
}  // namespace velq::pscore::test
