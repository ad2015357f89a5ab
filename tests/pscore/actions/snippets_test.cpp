// The built-in snippets: what each writes for the settings and state of the job.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/setting_ids.h"
#include "platform/engine/engine.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/actions/option_access.h"
#include "tests/pscore/fixtures/action_fixture.h"
#include "tests/pscore/fixtures/option_fixture.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Each test builds a PDEV with Letter, runs a numbered snippet straight through RunBuiltInSnippet
// and compares the text that this one run added. No action list is run around it, so the state
// that a list run would set up is filled in by Letter, and tests change counters and flags by
// hand.
class SnippetTest : public ActionTest {
 protected:
  // A PDEV on Letter with the settings; prepare adjusts it before the snippet runs.
  PDEV* Letter(Choices settings) {
    // A null PDEV is handed on rather than asserted here, because ASSERT macros work only in
    // functions that return void; the tests check the result themselves.
    PDEV* pdev = Make(settings);
    if (pdev == nullptr) return nullptr;
    // The paper size has to be in the job copy before ComputePageGeometry runs. The expected texts
    // with page measures, such as the bounding box 13 13 598 778, depend on this order.
    JobCopy(pdev)->dm.dmPaperSize = 1;
    ComputePageGeometry(pdev);
    // The run state that a list run would take.
    pdev->fStoppedGuard = GetSetting(Settings(pdev), setting::fDSC) != 0;
    // Taken once, from the settings given to Letter. A test that changes the job copy afterwards,
    // as Dsc2 does, leaves fStoppedGuard and fEncapsulated as they were.
    pdev->fEncapsulated = IsEncapsulatedOutput(pdev);
    return pdev;
  }
  // Remembers the output size before the run and returns what was written from there on. Several
  // calls on one PDEV can therefore be compared one by one, while the state that earlier snippets
  // left in the PDEV still counts.
  std::string Snippet(PDEV* pdev, DWORD number, DWORD flags = 0) {
    const size_t before = Output(pdev).size();
    const ACTIONTEXT text = Numbered(number, flags);
    RunBuiltInSnippet(pdev, &text);
    return Written(pdev, before);
  }
};

// One row of the table: the settings go into the PDEV when it is made, and prepare then changes
// the finished PDEV. What prepare changes does not go through the geometry or the run state
// computed in Letter.
struct SnippetCase {
  const char* name;
  DWORD number;
  Choices settings;
  std::function<void(PDEV*)> prepare;
  std::string expected;
};

// Stands in rows that need no change. The loop calls prepare without testing it, and calling an
// empty std::function would throw.
void None(PDEV*) {}
// Writes the field into the job copy by its name, after the PDEV is made. Used for the screen
// fields, which the rows set by name and not through a setting id.
void Printer(PDEV* p, const char* field, INT value) { StoreNamed(JobCopy(p), field, value); }
// fDSC 2 straight into the job copy (a caller's DEVMODE brings it only as 0 or 1).
void Dsc2(PDEV* p) { StoreSetting(JobCopy(p), setting::fDSC, 2); }

// Each piece of the screen text has a guard pair of its own, so a row with three pieces expects
// three pairs and not one pair around them all.
std::string Guarded(const std::string& piece) { return std::string(kGuardOpen) + piece + kGuardClose; }

// Several expected numbers are derived from the settings. Screen values are in tenths: 1200 10 div
// is 120 and 450 10 div is 45. The test spot resource follows the spot function: 50 when it is
// left alone, 53 for iSpotFunction 3. Levels are written around a middle of 50: contrast 5 gives
// 55 cont, brightness -5 gives 45 lvsh, and red 1 with green 2 gives 51 and 52 while blue stays at
// 50. Rows expecting an empty string show which setting or flag silences a snippet.
const SnippetCase kCases[] = {
    {"creator", 0, {}, None, "%%Creator: QVZ PS NT\r\n"},
    {"bounding box of Letter", 1, {}, None, "13 13 598 778"},
    {"procset included with the job", 2, {{setting::fSendHeader, 1}}, None, ""},
    {"procset on the printer", 2, {{setting::fSendHeader, 0}}, None, "%%IncludeResource: procset QVZ_PS_97\n"},
    {"procset on the printer, EPS", 2, {{setting::fSendHeader, 0}, {setting::iOutputDestination, 1}}, None,
     "%%IncludeResource: procset QVZ_EPS_97\n"},
    {"dictionaries with the error handler", 3, {{setting::fErrHandler, 1}}, None,
     "QVZ_PS_97 begin\nuserdict begin\n/ErrHandler where {pop ErrHandler} if\n"},
    {"dictionaries of an overlay", 3, {{setting::fErrHandler, 0}, {setting::iMacroMode, 1}}, None,
     "QVZ_EPS_97 begin\nuserdict begin\n"},
    {"the model's default screen", 4, {}, None, ""},
    {"another frequency", 4, {}, [](PDEV* p) { Printer(p, "iScreenFrequency", 1200); },
     Guarded("test spot 50\n") + Guarded("1200 10 div 450 10 div _QvzSpot setscreen\n") +
         Guarded("1200 450 1200 450 test screen\n")},
    {"another spot function, guarded without DSC", 4, {{setting::fDSC, 0}},
     [](PDEV* p) { Printer(p, "iSpotFunction", 3); },
     Guarded("test spot 53\n") + Guarded("1060 10 div 450 10 div _QvzSpot setscreen\n") +
         Guarded("1060 450 1060 450 test screen\n")},
    {"screen in EPS output", 4, {{setting::iOutputDestination, 1}}, [](PDEV* p) { Printer(p, "iSpotFunction", 3); },
     ""},
    {"screen while EPS printing", 4, {},
     [](PDEV* p) { Printer(p, "iSpotFunction", 3), p->out.dwJobFlags |= kJobEpsPrinting; }, ""},
    {"screen with fDSC 2", 4, {}, [](PDEV* p) { Printer(p, "iSpotFunction", 3), Dsc2(p); }, ""},
    {"screen in overlay mode 2", 4, {{setting::iMacroMode, 2}}, [](PDEV* p) { Printer(p, "iSpotFunction", 3); }, ""},
    {"transfer, printer adjusts colour", 5, {{setting::iColourAtDriver, 0}}, None, ""},
    {"transfer, monochrome", 5, {{setting::iColourAtDriver, 1}, {setting::iContrast, 5}, {setting::iBright, -5}},
     [](PDEV* p) { JobCopy(p)->dm.dmColor = DMCOLOR_MONOCHROME; }, "[{55 cont 45 lvsh} /exec load currenttransfer /exec load] cvx settransfer\n"},
    {"transfer, colour", 5, {{setting::iColourAtDriver, 1}, {setting::iRedLevel, 1}, {setting::iGreenLevel, 2}},
     [](PDEV* p) { JobCopy(p)->dm.dmColor = DMCOLOR_COLOR; },
     "[{51 lvsh 50 cont 50 lvsh} /exec load currentcolortransfer pop pop pop /exec load] cvx\n"
     "[{52 lvsh 50 cont 50 lvsh} /exec load currentcolortransfer 4 -1 roll pop pop pop /exec load] cvx\n"
     "[{50 lvsh 50 cont 50 lvsh} /exec load currentcolortransfer 4 -2 roll pop pop pop /exec load] cvx\n"
     "[{50 cont 50 lvsh} /exec load currentcolortransfer 4 1 roll pop pop pop /exec load] cvx\n"
     "setcolortransfer\n"},
    {"transfer, encapsulated", 5, {{setting::iColourAtDriver, 1}, {setting::iMacroMode, 1}}, None, ""},
    {"setup end", 6, {{setting::fPerPage, 0}, {setting::fDSC, 1}}, None, "%%EndSetup\n"},
    {"setup end, pages independent", 6, {{setting::fPerPage, 1}}, None, "/fPP true def\n%%EndSetup\n"},
    {"setup end, fDSC 2", 6, {{setting::fPerPage, 0}}, Dsc2, "/fPP true def\n%%EndSetup\n"},
    {"setup end, already written", 6, {}, [](PDEV* p) { p->fSetupWritten = TRUE; }, ""},
    {"continued document, new sheet", 6, {{setting::fPerPage, 0}},
     [](PDEV* p) {
       // Continued, a new sheet and slot 1 together make the snippet write showpage before the
       // setup end. The row "new sheet, not continued" has the same slot and sheet flag without
       // kJobContinued, and there showpage is left out.
       p->out.dwJobFlags |= kJobContinued;
       p->out.dwPageFlags |= kPageNewSheet;
       p->counters.iNupSlot = 1;
     },
     "showpage\r\n%%EndSetup\n"},
    // The sheet count grows by two a side: one side since the last reset ends on a front side.
    {"continued document, new side", 6, {{setting::fPerPage, 0}},
     [](PDEV* p) {
       p->out.dwJobFlags |= kJobContinued;
       p->out.dwPageFlags |= kPageNewSheet | kPageNewSide;
       // With no reset recorded, 2 sheets counted at two a side make one side. That is an odd
       // number, so the job stopped on a front side and showpage is expected.
       p->counters.iSheetCount = 2;
     },
     "showpage\r\n%%EndSetup\n"},
    {"continued document, new side after a whole sheet", 6, {{setting::fPerPage, 0}},
     [](PDEV* p) {
       p->out.dwJobFlags |= kJobContinued;
       p->out.dwPageFlags |= kPageNewSheet | kPageNewSide;
       p->counters.iSheetCount = 6;
       // The count is taken from the last reset: 6 less 2 is 4, which is two sides and so a whole
       // sheet. No showpage is expected, although the flags are the same as in the row before.
       p->counters.iLastResetSheet = 2;
     },
     "%%EndSetup\n"},
    {"new sheet, not continued", 6, {{setting::fPerPage, 0}},
     [](PDEV* p) {
       p->out.dwPageFlags |= kPageNewSheet;
       p->counters.iNupSlot = 1;
     },
     "%%EndSetup\n"},
    {"overlay header", 10, {{setting::iMacroFileSize, 40000}}, None, "16000 5 0 0 572 752 test forms\n"},
    {"overlay header after the first page", 10, {{setting::iMacroFileSize, 40000}},
     [](PDEV* p) { p->header.iPageCount = 2; }, ""},
    {"page restore", 11, {{setting::fPerPage, 1}}, None, "PageSV restore\n"},
    {"page restore, fonts flushed", 11, {{setting::fPerPage, 1}}, [](PDEV* p) { SaveGraphicsState(p); },
     "flushfonts\ngr\nPageSV restore\n"},
    {"page restore, lists off", 11, {{setting::fPerPage, 1}}, [](PDEV* p) { p->out.dwPageFlags |= kPageListsOff; },
     ""},
    {"page restore, pages not independent", 11, {{setting::fPerPage, 0}, {setting::fDSC, 1}}, None, ""},
    {"page save", 12, {{setting::fPerPage, 1}}, None, "/fPP true def\n%%EndSetup\n/PageSV save def\n"},
    {"page save, setup written", 12, {{setting::fPerPage, 0}},
     [](PDEV* p) { p->fSetupWritten = TRUE, Dsc2(p); }, "/PageSV save def\n"},
    {"page save, lists off", 12, {{setting::fPerPage, 1}},
     [](PDEV* p) { p->fSetupWritten = TRUE, p->out.dwPageFlags |= kPageListsOff; }, ""},
    {"page count", 13, {}, [](PDEV* p) { p->counters.iLogicalPageCount = 12; }, "12\n"},
    {"font comments", 14, {{setting::fDSC, 1}},
     [](PDEV* p) { AddSuppliedFont(p, "FontA"), AddSuppliedFont(p, "FontB"), AddSuppliedFont(p, "FontA"); },
     "%%DocumentNeededFonts:\n%%DocumentSuppliedFonts:\n%%+ FontB\n%%+ FontA\n"},
    {"font comments without DSC", 14, {{setting::fDSC, 0}}, [](PDEV* p) { AddSuppliedFont(p, "FontA"); }, ""},
    {"sheet end on the last slot", 19, {}, None, " fPP{}{grestore}ifelse\n showpage\n"},
    {"sheet end within the sheet", 19, {}, [](PDEV* p) { p->counters.iNupSlot = 2; }, " fPP{}{grestore}ifelse\n"},
    {"nothing for 9", 9, {}, None, ""},
    {"nothing for 18", 18, {}, None, ""},
    {"nothing for 20", 20, {}, None, ""},
};

// Each row gets a new PDEV, since snippets leave state behind: after a setup end, for example, a
// later row on the same PDEV would find it already written. The order inside the loop matters too,
// because prepare must come after Letter and before the snippet.
TEST_F(SnippetTest, EachSnippetWritesWhatItsSettingsAsk) {
  for (const SnippetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = Letter(c.settings);
    ASSERT_NE(pdev, nullptr);
    c.prepare(pdev);
    EXPECT_EQ(Snippet(pdev, c.number), c.expected);
    Disable(pdev);
  }
}

// The flag in the action text decides, not the snippet: number 0 is skipped with
// ACTIONTEXT_NOT_ENCAPSULATED and writes its line without it, on the same PDEV. The second call
// shows that the first was empty because of the flag.
TEST_F(SnippetTest, ASnippetForPlainPostScriptIsSkippedWhileEncapsulated) {
  PDEV* pdev = Letter({{setting::iOutputDestination, 1}});
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Snippet(pdev, 0, ACTIONTEXT_NOT_ENCAPSULATED), "");
  EXPECT_EQ(Snippet(pdev, 0), "%%Creator: QVZ PS NT\r\n");
}

// Snippets 6 and 12 share the record that the setup end is written. In the "page save" row,
// snippet 12 comes first and writes the setup end itself; here 6 has done so, and 12 adds only the
// save.
TEST_F(SnippetTest, TheSetupEndIsWrittenOnce) {
  PDEV* pdev = Letter({{setting::fPerPage, 1}});
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Snippet(pdev, 6), "/fPP true def\n%%EndSetup\n");
  EXPECT_EQ(Snippet(pdev, 12), "/PageSV save def\n");
  EXPECT_EQ(Snippet(pdev, 6), "");
}

TEST_F(SnippetTest, TheOverlayHeaderMarksTheOverlay) {
  PDEV* pdev = Letter({{setting::iMacroFileSize, 1}});
  ASSERT_NE(pdev, nullptr);
  // A file size of 1 gives 3 as the second number, where the table's 40000 gives 5; the other
  // numbers are the same.
  EXPECT_EQ(Snippet(pdev, 10), "16000 3 0 0 572 752 test forms\n");
  // The snippet has effects besides its text: it sets fOverlayAsForm in the settings and raises
  // kPageOverlaySent in the page flags, so both are checked as well.
  EXPECT_EQ(GetRawSetting(Settings(pdev), setting::fOverlayAsForm), 1);
  EXPECT_NE(pdev->out.dwPageFlags & kPageOverlaySent, 0u);
}

TEST_F(SnippetTest, AScreenFormatThatIsNotAllNumbersIsNotUsed) {
  // The empty u"" literal makes the whole joined path UTF-16, because the literals beside it have
  // no prefix.
  HANDLE bad = EngLoadModule(const_cast<LPWSTR>(u"" VELQ_TEST_MODULE_DIR "/PSBADRES.DLL"));
  ASSERT_NE(bad, nullptr);
  // The module is put in place before the PDEV is made, so both the making of it and the snippet
  // run with this resource module.
  mcb->hFontRes = static_cast<HMODULE>(bad);
  PDEV* pdev = Letter({});
  ASSERT_NE(pdev, nullptr);
  Printer(pdev, "iScreenFrequency", 1200);
  // The first two pieces are the same as in the table's row for this frequency. Only the third is
  // affected: its guard pair is still written, with nothing between, since the format from this
  // module is not used.
  EXPECT_EQ(Snippet(pdev, 4), Guarded("test spot 50\n") + Guarded("1200 10 div 450 10 div _QvzSpot setscreen\n") +
                                  std::string(kGuardOpen) + kGuardClose);
  // Disabled before the module is freed, so that hFontRes still names a loaded module while the
  // PDEV is taken down.
  Disable(pdev);
  EngFreeModule(bad);
}

TEST_F(SnippetTest, FlushSendsWhatWasWritten) {
  PDEV* pdev = Letter({});
  ASSERT_NE(pdev, nullptr);
  WriteString(pdev->out, "held in the sink\n", kModePostScript);
  // Shows that the text really was held back; without this check the last one would also pass if
  // WriteString sent its text at once.
  EXPECT_EQ(printer->Stream(), "");
  // Run directly and not through Snippet, because the result to check is what reached the printer
  // and not what was added to the output.
  const ACTIONTEXT flush = Numbered(15);
  RunBuiltInSnippet(pdev, &flush);
  EXPECT_EQ(printer->Stream(), "held in the sink\n");
}

TEST_F(SnippetTest, WholeJobCompressionStartsAndEnds) {
  PDEV* pdev = Letter({{setting::fLZW, 1}, {setting::fOutputProtocol, 1}});
  ASSERT_NE(pdev, nullptr);
  // This line has to go out as plain text: the interpreter reads it to set up the filters, and
  // only what follows passes through ASCII85 and LZW decoding.
  EXPECT_EQ(Snippet(pdev, 16), "\ncurrentfile /ASCII85Decode filter /LZWDecode filter cvx exec\n");
  EXPECT_TRUE(pdev->out.fCompressionRequested);
  EXPECT_TRUE(pdev->out.fWholeJobCompression);
  WriteString(pdev->out, "compressed text", kModePostScript);
  // The tail is what snippet 17 itself adds when it ends the compression. The text must not turn
  // up there in readable form, and the data must close with the ASCII85 end mark.
  const std::string tail = Snippet(pdev, 17);
  EXPECT_FALSE(pdev->out.fWholeJobCompression);
  EXPECT_EQ(tail.find("compressed"), std::string::npos);
  EXPECT_EQ(tail.substr(tail.size() - 3), "~>\n") << "the ASCII85 end, then a line end";
}

// Page setup without N-up: the resolution, the slot, the page start, the colour space and the
// layout on Letter at 600 dpi.
TEST_F(SnippetTest, ThePageSetupPlacesOnePagePerSheet) {
  // 72 600 div is 0.12, the size of a pixel in points at 600 dpi. The measures agree with the
  // bounding box in the table: 13.199 plus 585.598 is 598.797 and 13.199 plus 765.598 is 778.797,
  // beside 598 and 778 there.
  const std::string layout = "5 100 0 0 0 13.199 13.199 585.598 765.598 585.598 765.598 set_sm\n72 600 div dup scale snpx\n";
  struct Case {
    const char* name;
    Choices settings;
    std::string expected;
  };
  // The place of the white fill differs: the negative page is filled before the layout, the page
  // with colour maps after it. The number before select_cspace follows iColourModel, 0 by default
  // and 3 in the negative case.
  const Case cases[] = {
      {"plain", {}, "/iRes 600 def\n/NupPage 0 def\nstartpage\n0 select_cspace\n" + layout},
      {"negative", {{setting::fNegative, 1}, {setting::iColourModel, 3}},
       "/iRes 600 def\n/NupPage 0 def\nstartpage\n3 select_cspace\ngs clippath 1 g fill gr\n" + layout},
      {"overlay", {{setting::iMacroMode, 1}}, "0 select_cspace\n"},
      {"colour maps", {{setting::iColourAtDriver, 0}, {setting::iRedLevel, 10}},
       "/iRes 600 def\n/NupPage 0 def\nstartpage\n0 select_cspace\n" + layout + "gs clippath 1 g\nfill gr\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDEV* pdev = Letter(c.settings);
    ASSERT_NE(pdev, nullptr);
    // The fills write 1 g between gs and gr, which must not show in the cached colour. The value
    // is read before the snippet runs, to compare with afterwards.
    const ULONG cached = pdev->gs.ulColor;
    const std::string text = Snippet(pdev, 8);
    // For the overlay only the start of the text is fixed, together with the absence of startpage;
    // the other cases compare the whole text.
    if (std::string(c.name) == "overlay") {
      EXPECT_EQ(text.substr(0, c.expected.size()), c.expected);
      EXPECT_EQ(text.find("startpage"), std::string::npos);
    } else {
      EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(pdev->gs.ulColor, cached) << "the colour cache is kept";
    Disable(pdev);
  }
}

// The page number of the "%%Page:" comment: the logical page count, one more when the model has
// no lists for logical pages (the count then has not been raised yet for the page).
TEST_F(SnippetTest, ThePageNumberFollowsTheLogicalPageCount) {
  // A list that holds nothing but its end: it does no work, yet its pointer is not null, and that
  // is what separates the two models. It is static because the models keep its address.
  static constexpr ACTIONENTRY kEnd[] = {ActionEnd()};
  SyntheticModel& with = Synthetic<52>();
  with.psl2.lpActStartLogicalPage = kEnd;
  with.psl2.lpActEndLogicalPage = nullptr;
  SyntheticModel& without = Synthetic<53>();
  without.psl2.lpActStartLogicalPage = nullptr;
  without.psl2.lpActEndLogicalPage = nullptr;
  // Both models start from a count of 3. With a start list the number is the count itself, 3 3;
  // with neither list it is one more, 4 4. Rebuild has to come before Letter, so that the PDEV is
  // made for the model in question.
  for (const auto& [model, expected] : {std::pair{&with, "3 3"}, std::pair{&without, "4 4"}}) {
    Rebuild(&model->md);
    PDEV* pdev = Letter({});
    ASSERT_NE(pdev, nullptr);
    pdev->counters.iLogicalPageCount = 3;
    EXPECT_EQ(Snippet(pdev, 7), expected);
    Disable(pdev);
  }
}

}  // namespace
}  // namespace velq::pscore::test
