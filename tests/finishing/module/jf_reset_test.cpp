// A reset of the DC during a recorded document: the recording moves to the new PDEV, whose next
// page carries the new DEVMODE in a record 2 of the page summary; the page counters reach the new
// copy; each PDEV keeps its own surface. A model that refuses a changed finishing record keeps
// the reset from happening.
#include "model/setting_ids.h"
#include "platform/engine/objects.h"
#include "tests/finishing/module/jf_journal_expect.h"

namespace {

namespace setting = velq::model::setting;
using velq::test::JDocHead;
using velq::test::JournalBuilder;

using ResetFn = BOOL (*)(DHPDEV, DHPDEV);
using SurfaceFn = HSURF (*)(DHPDEV);

// The answer ResetModel writes back for code 6: nonzero lets the reset go through, 0 refuses it.
// Both values are globals because the callback is a plain function and carries no test object.
DWORD gResetAnswer = 1;
int gResetAsked = 0;
BOOL ResetModel(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  // Other codes stay unanswered and uncounted, so gResetAsked holds the number of reset questions
  // alone.
  if (code != 6) return FALSE;
  ++gResetAsked;
  *static_cast<DWORD*>(data) = gResetAnswer;
  return TRUE;
}

class JfResetTest : public velq::test::JfJournalHarness {};

TEST_F(JfResetTest, DuringADocumentTheRecordingMovesAndTheNextPageCarriesTheNewDevmode) {
  DHPDEV first = Enable(RecordingDevmode());
  ASSERT_NE(first, nullptr);
  HSURF firstSurface = Fn<SurfaceFn>(INDEX_DrvEnableSurface)(first);
  ASSERT_NE(firstSurface, nullptr);
  ASSERT_TRUE(BeginJob(first)) << GetLastError();
  // Read from the first PDEV while it still holds the recording. The expected journal is built at
  // the very end, when the recording has long moved to the second PDEV.
  const JDocHead doc = DocOf(first);
  const uint16_t paper = Paper(first), orientation = Orientation(first);
  ASSERT_TRUE(StartPage(first));
  ASSERT_TRUE(SendPage(first));

  DHPDEV second = Enable(Devmode({{"iMultiImage", "2"}}, "landscape"));
  ASSERT_NE(second, nullptr);
  // The two pages must differ in orientation, or the comparison at the end could not tell whose
  // values the second page was recorded with.
  ASSERT_NE(Orientation(second), orientation);
  // Copied before the reset, so the second page is expected to carry the DEVMODE as it stood when
  // it was handed over.
  const velq::test::ByteVec newDevmode = DevmodeOf(second);
  ASSERT_TRUE(Fn<ResetFn>(INDEX_DrvResetPDEV)(first, second)) << GetLastError();
  HSURF secondSurface = Fn<SurfaceFn>(INDEX_DrvEnableSurface)(second);
  ASSERT_NE(secondSurface, nullptr);
  // One page has gone out on the first PDEV, so the new one continues at page 2, still in copy 1.
  EXPECT_EQ(Setting(second, setting::iPhysicalPageNumber), 2);
  EXPECT_EQ(Setting(second, setting::iJobPageNumber), 2);
  EXPECT_EQ(Setting(second, setting::iCopyNumber), 1);
  // A PDEV that holds the recording has its function table and its job-finish state at the same
  // address. The refusal test below uses the same equality to see that the recording stayed.
  EXPECT_EQ(static_cast<const void*>(Header(second)->lpFuncTable), Header(second)->lpJobFinishState);

  ASSERT_TRUE(StartPage(second)) << GetLastError();
  ASSERT_TRUE(SendPage(second)) << GetLastError();
  ASSERT_TRUE(EndJob(second)) << GetLastError();

  JournalBuilder b;
  // The reset starts no second document: one head and one job finish enclose both pages, and only
  // the page after the reset carries a DEVMODE.
  b.DocHead(doc);
  b.BeginPage(paper, orientation);
  b.EndPage();
  b.BeginPage(Paper(second), Orientation(second), velq::test::Marked(newDevmode));
  b.EndPage();
  b.JobFinish(FourUp(second));
  const std::vector<BYTE> j = Journal();
  EXPECT_EQ(Lint(j), "");
  EXPECT_EQ(FirstDifference(j, b.Build()), "");

  // Each PDEV deletes its own surface, once.
  Fn<void (*)(DHPDEV)>(INDEX_DrvDisableSurface)(first);
  // A deleted surface no longer resolves to an object, while the second PDEV's surface must
  // outlive the first one's.
  EXPECT_EQ(velq::plat::EngineSurfaceObject(firstSurface), nullptr);
  EXPECT_NE(velq::plat::EngineSurfaceObject(secondSurface), nullptr);
  Fn<void (*)(DHPDEV)>(INDEX_DrvDisableSurface)(second);
  EXPECT_EQ(velq::plat::EngineSurfaceObject(secondSurface), nullptr);
  // The first PDEV is disabled a second time, now with its surface already gone.
  Fn<void (*)(DHPDEV)>(INDEX_DrvDisableSurface)(first);
}

TEST_F(JfResetTest, AModelMayRefuseAChangedFinishingRecord) {
  DHPDEV first = Enable(RecordingDevmode());
  ASSERT_NE(first, nullptr);
  velq::test::TestCoreTable core(Header(first)->lpMCB, &ResetModel);
  ASSERT_TRUE(BeginJob(first));
  ASSERT_TRUE(StartPage(first));
  // The reset is asked for while a page is open on the first PDEV, unlike in the test above, where
  // the page had been sent.
  DHPDEV twoUp = Enable(Devmode({{"iMultiImage", "1"}}));
  ASSERT_NE(twoUp, nullptr);
  gResetAsked = 0;
  gResetAnswer = 0;
  // Cleared so that the error read below can only come from the refused reset.
  SetLastError(0);
  EXPECT_FALSE(Fn<ResetFn>(INDEX_DrvResetPDEV)(first, twoUp));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(gResetAsked, 1);
  EXPECT_EQ(Header(first)->lpJobFinishState, static_cast<const void*>(Header(first)->lpFuncTable))
      << "the recording stays";
  gResetAnswer = 1;
  // The same pair is tried again with a consenting model, which shows that the refusal left both
  // PDEVs usable. The page started on the first PDEV is then sent through the second.
  EXPECT_TRUE(Fn<ResetFn>(INDEX_DrvResetPDEV)(first, twoUp)) << GetLastError();
  EXPECT_EQ(gResetAsked, 2);
  ASSERT_TRUE(SendPage(twoUp));
  ASSERT_TRUE(EndJob(twoUp));
  EXPECT_EQ(Lint(Journal()), "");
}

}  // namespace
