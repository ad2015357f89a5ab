// Escapes in jobs: pass-through jobs, embedded data and EPS, the settings round trip, copies,
// outline and pattern text, path brackets, the manual-duplex pause and the header test, on the
// stream and under Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/devmode_lifecycle.h"
#include "model/setting_ids.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/document/document_control.h"
#include "pscore/draw/draw.h"
#include "pscore/draw/graphics_state.h"
#include "tests/pscore/escapes/escape_fixture.h"
#include "tests/support/dsc_checker.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {
namespace {

namespace setting = velq::model::setting;

// Draws a black square of 600 by 600 units with one corner at 600, 600. Page writes it ahead of
// the test's own drawing, so a page carries ink even when the step handed to Page is empty.
const char kMark[] = "gs 0 setgray 600 600 M 600 0 rlt 0 600 rlt -600 0 rlt cp f gr\n";

// Moves on by one character after a match, not by the length of the match, so matches that share a
// character both count. Two neighbouring lines searched for as "\nEndEPSF\n" share their newline
// and still give 2.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class EscapeJobTest : public EscapeTest {
 protected:
  // Returns just what the step added: the length of the output is noted before the step runs and
  // everything up to it is cut off afterwards. Bytes of an earlier page or escape therefore never
  // enter a comparison, and the call can be nested inside Page.
  std::string Wrote(PDEV* pdev, const std::function<void()>& step) {
    const size_t before = Output(pdev).size();
    step();
    return Output(pdev).substr(before);
  }
  // Start and end of the page are checked here, so a test supplies only what lies between them.
  // The mark is written before draw runs; the size drops the literal's closing NUL, which must not
  // get into the PostScript.
  void Page(PDEV* pdev, const std::function<void()>& draw) {
    EXPECT_TRUE(pdlStartPage(&so));
    WriteBytes(pdev->out, kMark, sizeof kMark - 1, kModePostScript);
    draw();
    EXPECT_TRUE(pdlSendPage(&so));
  }
  // Both streams are searched because Ghostscript reports PostScript errors on its standard
  // output, while other trouble may show on the error stream. A message in either one fails the
  // test even when the exit status is good.
  static void ExpectClean(const velq::test::RenderResult& r) {
    EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
    EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
    EXPECT_EQ(r.run.out.find("Error"), std::string::npos) << r.run.Transcript();
  }
};

// The first call loses 51 of its 66 bytes: 9 for the escape sequence, 10 and 31 for the two @PJL
// lines and 1 for the Ctrl-D. The escape still returns 66, the count it was given and not the
// count written. The second call also begins with @PJL but goes out whole, since the prefix is
// dropped from the first data alone.
TEST_F(EscapeJobTest, PassThroughDropsTheJobControlPrefixOnce) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const std::string first = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\n\x04%!PS-Adobe-3.0\n";
  const std::string second = "@PJL COMMENT kept\n\x04";
  std::string wrote = Wrote(pdev, [&] { EXPECT_EQ(Esc(4115, Counted(first)), first.size()); });
  EXPECT_EQ(wrote, "%!PS-Adobe-3.0\n");
  wrote = Wrote(pdev, [&] { EXPECT_EQ(Esc(4115, Counted(second)), second.size()); });
  EXPECT_EQ(wrote, second);
}

// The job comes in three calls, and the first is nothing but prefix: it puts no byte in the output
// yet reports its full size.
TEST_F(EscapeJobTest, APassThroughJobBeforeTheFirstPageIsTheApplicationsOwn) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const std::string parts[] = {"\x1B%-12345X@PJL JOB\n\x04", "%!PS-Adobe-3.0\n",
                               "0 setgray 72 72 144 144 rectfill showpage\n"};
  for (const std::string& p : parts) EXPECT_EQ(Esc(4115, Counted(p)), p.size());
  // The flag marks the job as the application's own. With it set, the end of the document must add
  // no trailer, which the missing %%EOF below confirms.
  EXPECT_NE(pdev->out.dwJobFlags & kJobPassThrough, 0u);
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  const std::string job = Output(pdev);
  EXPECT_EQ(job.find("@PJL"), std::string::npos) << job;
  EXPECT_EQ(job.find("%%EOF"), std::string::npos) << "no job end of the core";
  // With a start position of 0, rfind can match at the very beginning only, so this checks that
  // nothing of the core precedes the application's header.
  EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u) << job.substr(0, 200);
  const velq::test::RenderResult r = velq::test::RenderPostScript(job, 36);
  ExpectClean(r);
  ASSERT_EQ(r.pages.size(), 1u);
  // At 36 dots per inch the 144 point square is 72 pixels wide, so 5184 dark pixels are expected.
  // The tolerance of 300 is about one pixel along its edge, 4 * 72 = 288.
  EXPECT_NEAR(r.pages[0].CountDark(), 72 * 72, 300);
}

TEST_F(EscapeJobTest, PostScriptDataGoesIntoAnEmbeddedSectionWithDsc) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  // The setting goes into the job copy, and the assertion reads it back through the core's
  // settings. Without that check a model that cannot switch DSC on would fail later with a
  // confusing difference in the text.
  StoreSetting(JobCopy(pdev), setting::fDSC, 1);
  ASSERT_GT(GetSetting(Settings(pdev), setting::fDSC), 0);
  std::string wrote;
  Page(pdev, [&] {
    wrote = Wrote(pdev, [&] {
      const std::string data = "0.5 setgray\n";
      // Both calls share one section: the second finds it open and adds only its data. The
      // ordinary write that follows is what closes it, so %%EndDocument comes before the "n".
      EXPECT_EQ(Esc(37, Counted(data)), data.size());
      EXPECT_EQ(Esc(37, Counted(data)), data.size());
      WriteString(pdev->out, "n\n", kModePostScript);
    });
  });
  EXPECT_EQ(wrote, "%%BeginDocument: Postscript_Data\n0.5 setgray\n0.5 setgray\n%%EndDocument\nn\n");
  // Without DSC the data are written bare.
  StoreSetting(JobCopy(pdev), setting::fDSC, 0);
  const std::string bare = Wrote(pdev, [&] { Esc(19, Counted("1 setgray\n")); });
  EXPECT_EQ(bare.find("%%BeginDocument"), std::string::npos);
  // Compares the last 11 bytes: a newline, the 9 characters of the operator and its own newline.
  // Whatever the call writes ahead of its data does not matter here.
  EXPECT_EQ(bare.substr(bare.size() - 11), "\n1 setgray\n");
}

// An EPS record: the header (size, level, three corners in 28.4) and the text.
std::vector<BYTE> EpsRecord(const std::string& text, const LONG corners[6], DWORD level = 1) {
  // The text starts at offset 32, after 4 bytes of size, 4 of level and 24 for six LONG
  // coordinates. The size field counts the header as well, and the text is copied without a
  // closing NUL, so a reader has only the size to stop at.
  std::vector<BYTE> r(32 + text.size());
  const DWORD total = static_cast<DWORD>(r.size());
  std::memcpy(r.data(), &total, 4);
  std::memcpy(r.data() + 4, &level, 4);
  std::memcpy(r.data() + 8, corners, 24);
  std::memcpy(r.data() + 32, text.data(), text.size());
  return r;
}

// The header puts its bounding box off to the trailer, so placing this EPS means reading on past
// the drawing. The filled square covers that box exactly, which lets the printed extent stand for
// the placement.
const char kAtEndEps[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n0 0 100 100 rectfill\n%%Trailer\n"
    "%%BoundingBox: 0 0 100 100\n%%EOF\n";

// The record holds an origin and the ends of the two sides that leave it. The drawing must follow
// both sides; scaling it into an upright box would give an extent of 72 points and not the wider
// one of the turned square.
TEST_F(EscapeJobTest, AnEpsIsPlacedByItsLaterBoundingBoxIntoATurnedParallelogram) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const double r = UnitResolution(pdev);
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  // An inch square turned by 30 degrees, two inches in from the corner.
  const double x0 = 3 * r, y0 = 3 * r;
  // Coordinates in 28.4 carry four fraction bits, hence the factor 16: at 600 dots per inch the
  // origin at three inches is 1800 and is stored as 28800. The second side is the first turned by
  // 90 degrees, from (c30, s30) to (-s30, c30).
  const LONG corners[6] = {static_cast<LONG>(x0 * 16), static_cast<LONG>(y0 * 16),
                           static_cast<LONG>((x0 + r * c30) * 16), static_cast<LONG>((y0 + r * s30) * 16),
                           static_cast<LONG>((x0 - r * s30) * 16), static_cast<LONG>((y0 + r * c30) * 16)};
  std::vector<BYTE> record = EpsRecord(kAtEndEps, corners);
  EXPECT_TRUE(pdlStartPage(&so));
  EXPECT_EQ(pdlDrawEscape(&so, 4116, nullptr, nullptr, static_cast<ULONG>(record.size()), record.data()), 1u);
  EXPECT_TRUE(pdlSendPage(&so));
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  const std::string job = Output(pdev);
  const velq::test::BBoxResult box = velq::test::BoundingBoxes(job);
  ASSERT_TRUE(box.run.ok()) << box.run.Transcript();
  ASSERT_EQ(box.pages.size(), 1u);
  const velq::test::BoundingBox& b = box.pages[0];
  // Across, the square reaches from -s30 to c30 of an inch around its origin, and down from 0 to
  // s30 + c30. Both come to 1.366 inches, or about 98.4 points.
  const double side = 72 * (c30 + s30);  // the turned square's extent in points
  EXPECT_NEAR(b.urx - b.llx, side, 1.5);
  EXPECT_NEAR(b.ury - b.lly, side, 1.5);
}

TEST_F(EscapeJobTest, EpsRecordsThatCannotBePlacedAreRefusedWithTheBracketClosed) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const LONG corners[6] = {0, 0, 1600, 0, 0, 1600};
  // In order: a box put off to a trailer that never comes, a box of no width, three numbers where
  // four are needed, a caller's size one byte below the record's own, a level too high, and data
  // that end inside the keyword. The level alone has an error of its own, the rest are invalid
  // parameters.
  const struct {
    std::string text;
    DWORD cutBy;  // bytes of the record the caller's size leaves out
    DWORD level;
    DWORD error;
  } cases[] = {
      {"%!PS\n%%BoundingBox: (atend)\n", 0, 1, ERROR_INVALID_PARAMETER},
      {"%!PS\n%%BoundingBox: 5 5 5 9\n", 0, 1, ERROR_INVALID_PARAMETER},
      {"%!PS\n%%BoundingBox: 1 2 3", 0, 1, ERROR_INVALID_PARAMETER},
      {"%!PS\n%%BoundingBox: 0 0 9 9\n", 1, 1, ERROR_INVALID_PARAMETER},
      {"%!PS\n%%BoundingBox: 0 0 9 9\n", 0, 0xFFFFFFF0u, ERROR_NOT_SUPPORTED},
      {"%%BoundingB", 0, 1, ERROR_INVALID_PARAMETER},
  };
  EXPECT_TRUE(pdlStartPage(&so));
  for (const auto& c : cases) {
    std::vector<BYTE> record = EpsRecord(c.text, corners, c.level);
    SetLastError(0);
    const std::string wrote = Wrote(pdev, [&] {
      EXPECT_EQ(pdlDrawEscape(&so, 4116, nullptr, nullptr, static_cast<ULONG>(record.size() - c.cutBy), record.data()),
                0u)
          << c.text;
    });
    EXPECT_EQ(GetLastError(), c.error) << c.text;
    // An opening bracket without its closing one would leave the rest of the page inside the EPS
    // state. The newline put in front lets a bracket on the very first line of the output match
    // too.
    EXPECT_EQ(Count("\n" + wrote, "\nBeginEPSF\n"), Count("\n" + wrote, "\nEndEPSF\n")) << c.text;
    // The placement matrix must not be written for a refused record, or later drawing on the page
    // would be moved and scaled by it.
    EXPECT_EQ(wrote.find("concat"), std::string::npos) << c.text;
  }
  // Huge numbers saturate; the query answers for 8 and 4116 only.
  std::vector<BYTE> huge = EpsRecord("%%BoundingBox: -99999999999999.123456789 0 1 1\n", corners);
  // The escape number has a bit set above its low word and must still be taken as 4116.
  const std::string wrote = Wrote(pdev, [&] {
    EXPECT_EQ(pdlDrawEscape(&so, 0x10000u | 4116, nullptr, nullptr, static_cast<ULONG>(huge.size()), huge.data()), 1u);
  });
  EXPECT_NE(wrote.find("] concat\n"), std::string::npos);
  WORD q = 4116;
  EXPECT_EQ(pdlDrawEscape(&so, 8, nullptr, nullptr, 2, &q), 1u);
  q = 19;
  EXPECT_EQ(pdlDrawEscape(&so, 8, nullptr, nullptr, 2, &q), 0xFFFFFFFFu);
  EXPECT_EQ(pdlDrawEscape(&so, 4115, nullptr, nullptr, 2, &q), 0xFFFFFFFFu);
  pdev->counters.iPassThroughAllowed = -1;
  // The same record was accepted just above, so the changed result comes from the pass-through
  // setting alone. The answer is -1, as for an escape the slot does not serve, and not the 0 of a
  // refused record.
  EXPECT_EQ(pdlDrawEscape(&so, 4116, nullptr, nullptr, static_cast<ULONG>(huge.size()), huge.data()), 0xFFFFFFFFu);
}

// Goes the way an application does: ask for the size with 15002, fetch the image with 15000,
// change it and hand it back with 15001. It is done before the first page because the account
// number and the copies have to show up in the start of the job.
TEST_F(EscapeJobTest, ASettingsRoundTripBeforeTheFirstPageReachesTheJob) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const ULONG size = Esc(15002, nullptr, 0);
  ASSERT_EQ(size, static_cast<ULONG>(mcb->iCompleteDevmodeSize));
  std::vector<BYTE> image(size);
  ASSERT_EQ(Esc(15000, nullptr, 0, image.data(), size), 1u);
  // The copies: the core's limit (SETCOPYCOUNT's) and the validator's bound agree.
  const INT limit = ModelGetMaxCopies(mcb.get(), reinterpret_cast<_CDEVMODE*>(image.data()));
  EXPECT_EQ(GetCopyLimit(Settings(pdev)), limit);
  // Three copies must lie below the limit, or the later refusal at limit + 1 would prove nothing
  // about the bound.
  ASSERT_GT(limit, 3);
  const INT copies = 3;
  StoreSetting(image.data(), setting::iCopies, copies);
  StoreNamed(image.data(), "iJobAccountEnable", 1);
  // Six bytes take the closing NUL along; a text field without its end is refused by 15001.
  std::memcpy(image.data() + FieldOffset("szJobAccountNumber"), "54321", 6);
  ASSERT_EQ(Esc(15001, image.data(), size), 1u) << GetLastError();
  Page(pdev, [] {});
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  const std::string job = Output(pdev);
  const velq::test::JobParts parts = velq::test::SplitJob(job);
  // The streamed part is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(parts.problems.empty()) << parts.problems.front();
  std::string header;
  for (const auto& line : parts.pjlLines) header += line;
  EXPECT_NE(header.find("54321"), std::string::npos) << header;
  EXPECT_NE(parts.postscript.find("\n" + std::to_string(copies) + " #C\n"), std::string::npos);
  // An image the validator refuses (copies beyond the model's bound) changes nothing.
  StoreSetting(image.data(), setting::iCopies, limit + 1);
  EXPECT_EQ(Esc(15001, image.data(), size), 0u);
}

// Asks for the copies before the first page. The request is checked at three points: the count
// granted, the count written to the job, and Ghostscript printing the single page three times.
TEST_F(EscapeJobTest, SetCopyCountThreePrintsThreeCopies) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  DWORD n = 3, granted = 0;
  ASSERT_EQ(Esc(17, &n, 4, &granted, 4), 1u);
  ASSERT_EQ(granted, 3u);
  Page(pdev, [] {});
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  const std::string job = Output(pdev);
  EXPECT_NE(job.find("\n3 #C\n"), std::string::npos);
  const velq::test::RenderResult r = velq::test::RenderPostScript(job, 36);
  ExpectClean(r);
  EXPECT_EQ(r.pages.size(), 3u);
}

TEST_F(EscapeJobTest, OutlineAndPatternFillsRenderUnderEveryColourModel) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  for (INT model = 0; model <= 3; ++model) {
    for (DWORD kind : {0u, 13u}) {
      SCOPED_TRACE(testing::Message() << "colour model " << model << " kind " << kind);
      // The printer's stream keeps the jobs of the earlier passes. Each pass notes the length
      // first and cuts it off later, so a page or pattern of another colour model cannot satisfy
      // the checks.
      const size_t earlier = printer->Stream().size();  // the jobs before this one
      PDEV* pdev = Start();
      ASSERT_NE(pdev, nullptr);
      StoreSetting(JobCopy(pdev), setting::iColourModel, model);
      JobCopy(pdev)->dm.dmColor = DMCOLOR_COLOR;
      const INT r = UnitResolution(pdev);
      Page(pdev, [&] {
        // Exactly three DWORDs, 12 bytes. Kind 13 leaves the pattern flag off and gives a plain
        // outline; kind 0 turns it on and must bring /mypattern into the job.
        const DWORD on[3] = {1, 30, kind};
        EXPECT_EQ(Esc(15005, on, sizeof on), 1u);
        EXPECT_EQ(pdev->fPatternText != 0, kind != 13);
        const ULONG red = 0x0000FF;
        SetDeviceColor(pdev, &red);
        WriteRect(pdev, RECTL{2 * r, 2 * r, 4 * r, 4 * r}, FALSE);
        FillCurrentPath(pdev, FP_WINDINGMODE);
        // Three zeros switch the mode off again before the page ends, and the width must be back
        // at 0 so that later fills are ordinary ones.
        const DWORD off[3] = {0, 0, 0};
        EXPECT_EQ(Esc(15005, off, sizeof off), 1u);
        EXPECT_EQ(pdev->lOutlineWidth, 0);
      });
      EXPECT_TRUE(pdlEndDoc(&so, 0));
      const std::string job = Output(pdev).substr(earlier);
      if (kind != 13) {
        EXPECT_NE(job.find("/mypattern"), std::string::npos);
      }
      const velq::test::RenderResult rr = velq::test::RenderPostScript(job, 36);
      ExpectClean(rr);
      ASSERT_EQ(rr.pages.size(), 1u) << job.substr(job.find("%%Page:"));
      // The outline (or pattern) paints inside the square's area, beyond the page mark.
      EXPECT_GT(rr.pages[0].CountDark(0, 0, rr.pages[0].width, rr.pages[0].height, 250), 29 * 29);
      // Each pass starts a PDEV of its own, so this one is given up before the next Start.
      Disable(pdev);
    }
  }
}

// The order matters: 4096 opens the bracket, the rectangle is collected as a path, 4097 with 0 and
// then 2 saves the state and makes that path the clip, and 4098 closes the bracket at depth 0. The
// clip outlives the bracket until 4097 with 1 restores.
TEST_F(EscapeJobTest, APathBracketClipsTheDrawingUntilItsRestore) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  const INT r = UnitResolution(pdev);
  EXPECT_TRUE(pdlStartPage(&so));
  EXPECT_EQ(Esc(4096, nullptr, 0), 1u);
  WriteRect(pdev, RECTL{2 * r, 2 * r, 3 * r, 3 * r}, FALSE);  // the collected path
  EXPECT_EQ(EscWord(4097, 0), 1u);
  EXPECT_EQ(EscWord(4097, 2), 1u);
  EXPECT_EQ(Esc(4098, nullptr, 0), 0u);
  // Four square inches drawn, one inside the clip.
  WriteString(pdev->out, "0 setgray\n", kModePostScript);
  WriteRect(pdev, RECTL{r, r, 3 * r, 3 * r}, FALSE);
  FillCurrentPath(pdev, FP_WINDINGMODE);
  EXPECT_EQ(EscWord(4097, 1), 1u);
  // After the restore nothing clips: another inch square.
  WriteString(pdev->out, "0 setgray\n", kModePostScript);
  WriteRect(pdev, RECTL{4 * r, 4 * r, 5 * r, 5 * r}, FALSE);
  FillCurrentPath(pdev, FP_WINDINGMODE);
  EXPECT_TRUE(pdlSendPage(&so));
  EXPECT_TRUE(pdlEndDoc(&so, 0));
  const velq::test::RenderResult rr = velq::test::RenderPostScript(Output(pdev), 36);
  ExpectClean(rr);
  ASSERT_EQ(rr.pages.size(), 1u);
  // One square inch is left of the first fill and one comes from the second, 2 * 1296 = 2592
  // pixels at 36 dots per inch. If the clip were not applied, five square inches or 6480 pixels
  // would be dark.
  EXPECT_NEAR(rr.pages[0].CountDark(), 2 * 36 * 36, 300);
}

TEST_F(EscapeJobTest, ManualDuplexPauseFlushesItsPadding) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  Page(pdev, [] {});
  // The block is 3 + 123 + 2 = 128 bytes. Its percent sign makes the blanks a PostScript comment,
  // so an interpreter skips them.
  std::string pad = "\r\n%" + std::string(123, ' ') + "\n\n";
  ASSERT_EQ(pad.size(), 128u);
  // The padding reaches the printer at once: no flush of the test's own.
  const size_t before = Output(pdev).size();
  EXPECT_EQ(Esc(15202, nullptr, 0), 1u);
  // Reads the printer's stream directly, so padding that was still held in the core's buffer would
  // be missing and fail the comparison.
  EXPECT_EQ(printer->Stream().substr(before), pad);
  EXPECT_EQ(pdev->out.dwPageFlags & kPageBegun, 0u);
}

// The same escape does two different things by turns: the first call writes nothing and only sets
// the flag, the second writes the test page. The expected text is fetched from the core's
// resources and not repeated here.
TEST_F(EscapeJobTest, HeaderTestFirstStopsThePageListsThenWritesTheTestPage) {
  PDEV* pdev = Start();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(Wrote(pdev, [&] { EXPECT_EQ(Esc(25089, nullptr, 0), 1u); }), "");
  EXPECT_NE(pdev->out.dwPageFlags & kPageListsOff, 0u);
  DWORD length = 0;
  const CHAR* page = FindPSResource(pdev, 20, &length);
  ASSERT_NE(page, nullptr);
  const std::string wrote = Wrote(pdev, [&] { EXPECT_EQ(Esc(25089, nullptr, 0), 1u); });
  EXPECT_NE(wrote.find("%!PS-Adobe"), std::string::npos);
  // The resource comes with a length, so the string is built from a count and does not rely on a
  // closing NUL. At most its first 40 bytes are looked for.
  EXPECT_NE(wrote.find(std::string(page, std::min<DWORD>(length, 40))), std::string::npos);
}

}  // namespace
}  // namespace velq::pscore::test
