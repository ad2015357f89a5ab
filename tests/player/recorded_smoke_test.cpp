// Journals recorded on the road (an application's drawing through the GDI client and the family-A
// driver into the hand-off module's journal) and builder journals of the other record kinds and
// arrangements, played into the recording printer: each plays whole, and mutated copies never crash
// the player, never change the journal file and leave no output when they fail. The seed test also
// writes the journals into the folder that VELQ_FUZZ_SEEDS names, as the seeds of the player's
// fuzz target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "finishing/journal/records.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_state.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/paths.h"
#include "platform/gdi/text.h"
#include "tests/platform/gdi_scene.h"
#include "tests/player/confined_play.h"
#include "tests/player/journal_mutation.h"
#include "tests/player/player_fixture.h"
#include "tests/player/smoke_seeds.h"
#include "tests/road/road_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/journal_builder.h"
#include "tests/support/truetype_writer.h"

namespace {

using velq::test::ByteVec;
using velq::test::JournalBuilder;
using velq::test::RoadDc;
namespace fs = std::filesystem;
namespace jn = velq::journal;

// The family-A printer the road records on, and the recording printer the journals are played on:
// names of one length, so that record 1 is turned from the one to the other in place, and not one
// edit of the smoke's apart.
constexpr char16_t kRecorder[] = u"Z";
constexpr char16_t kPlayer[] = u"P";
// Longer jobs (an edit may ask for thousands of copies) are stopped before their first side.
constexpr uint64_t kMaxSides = 200;

struct Seed {
  std::string name;
  ByteVec bytes;
};

// The builder's journals, each naming the recording printer and the output file "out.prn" of the
// working folder.
std::vector<Seed> BuilderSeeds() {
  velq::test::JDocHead doc;
  doc.printer = kPlayer;
  doc.output = u"out.prn";
  doc.document = u"Seed";
  std::vector<Seed> out;
  for (velq::test::SmokeSeed& s : velq::test::BuilderSmokeSeeds(doc)) out.push_back({s.name, std::move(s.bytes)});
  return out;
}

// The TrueType face of the recorded text: a few letters of DejaVu Sans, which the journal carries
// in a few kilobytes.
constexpr char16_t kFace[] = u"VelqSeedSans";
constexpr char16_t kFaceChars[] = u" Seit0123456789\u00e9\u00df";

// Text in that face and a Bezier outline filled and stroked, beside the GDI scene.
void DrawTextAndCurve(HDC hdc, int page) {
  LOGFONTW lf{};
  lf.lfHeight = -40;
  lf.lfWeight = FW_NORMAL;
  const std::u16string face = kFace;
  std::char_traits<char16_t>::copy(lf.lfFaceName, face.c_str(), face.size() + 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  SetTextColor(hdc, 0x0000C0);
  const std::u16string text = u"Seite " + std::u16string(1, static_cast<char16_t>(u'0' + page)) + u" \u00e9\u00df";
  ExtTextOutW(hdc, 40, 700, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  SelectObject(hdc, old);
  DeleteObject(font);
  const POINT curve[] = {{400, 600}, {500, 450}, {650, 750}, {760, 600}};
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, 0x008000);
  old = SelectObject(hdc, brush);
  BeginPath(hdc);
  PolyBezier(hdc, curve, 4);
  LineTo(hdc, 400, 600);
  EndPath(hdc);
  StrokeAndFillPath(hdc);
  SelectObject(hdc, old);
  DeleteObject(brush);
}

class RecordedSmokeTest : public velq::test::RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(InstallCopy(kRecorder, *scratch_ / "recorder", ""));
    // The recording printer, its port a file of the working folder.
    const std::string dir = *scratch_ / "player";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::error_code ec;
    fs::copy_file(VELQ_TEST_MODULE_DIR "/GdiTraceDrv.DLL", dir + "/TraceDrv.DLL", ec);
    fs::copy_file(VELQ_TEST_MODULE_DIR "/GdiTraceUi.DLL", dir + "/TraceUi.DLL", ec);
    ASSERT_FALSE(ec) << ec.message();
    port_ = *scratch_ / "port.prn";
    ASSERT_TRUE(VelqInstallPrinter(kPlayer, u"Trace Model", velq::plat::FromUtf8(dir).c_str(), u"TraceDrv.DLL",
                                   u"TraceUi.DLL", nullptr, velq::plat::FromUtf8(port_).c_str(), nullptr));
    // Outputs that journals name are files of the working folder.
    // The text's face, added for this process.
    std::string dejavu = velq::test::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(dejavu.empty());
    face_ = velq::plat::FromUtf8(*scratch_ / "seedsans.ttf");
    ASSERT_TRUE(velq::test::WriteFileBytes(velq::plat::ToUtf8(face_),
                                           velq::test::TrueTypeFont::Parse(dejavu).Subset(kFaceChars, kFace).Write()));
    ASSERT_GT(AddFontResourceW(face_.c_str()), 0);
    cwd_ = fs::current_path(ec);
    ASSERT_EQ(chdir(scratch_->path().c_str()), 0);
  }
  void TearDown() override {
    if (!face_.empty()) RemoveFontResourceW(face_.c_str());
    if (!cwd_.empty()) {
      EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }
    RoadTest::TearDown();
  }

  // The journal of a job drawn by draw on the recorder with those settings, turned to the
  // recording printer; the handed file is removed.
  ByteVec Record(const std::vector<velq::print::Assignment>& options, const std::function<void(HDC)>& draw) {
    unlink(tracePath_.c_str());
    {
      RoadDc dc{CreateDC(Devmode(options), kRecorder)};
      EXPECT_NE(dc.hdc, nullptr);
      if (dc.hdc == nullptr) return {};
      draw(dc.hdc);
    }
    const std::string path = HandedJournal();
    EXPECT_FALSE(path.empty()) << "no journal handed over";
    if (path.empty()) return {};
    ByteVec file = Bytes(path);
    fs::remove(path);
    EXPECT_EQ(velq::test::JournalLint(file, true), "");
    Retarget(file);
    return file;
  }
  // Record 1's printer name, the recorder's, becomes the recording printer's.
  static void Retarget(ByteVec& file) {
    jn::Journal j;
    jn::ParseError err;
    ASSERT_TRUE(jn::OpenJournal(file, j, &err)) << err.rule;
    jn::Record r;
    const jn::ParseContext ctx{j.bytes, j.trailer.bitmapListPos != 0 ? &j.bitmapSizes : nullptr};
    ASSERT_TRUE(jn::ParseRecord(ctx, 0, j.trailerPos, r, &err)) << err.rule;
    ASSERT_EQ(r.type, jn::JR_DOCHEAD);
    const jn::Bytes name = r.doc.strings[1];
    ASSERT_EQ(name.size(), 2u);
    ASSERT_EQ(name[0], kRecorder[0]);
    file[static_cast<size_t>(name.data() - file.data())] = static_cast<uint8_t>(kPlayer[0]);
  }

  // A document of pages pages, each the GDI scene scaled by 3 with text and a curve.
  static void DrawScenes(HDC hdc, int pages) {
    const velq::test::TestDib dib = velq::test::scene::SceneDib();
    HBITMAP pattern = velq::test::scene::ScenePattern(hdc);
    ASSERT_GT(StartDoc(hdc), 0) << GetLastError();
    for (int i = 1; i <= pages; ++i) {
      ASSERT_GT(StartPage(hdc), 0) << GetLastError();
      const int saved = SaveDC(hdc);
      SetMapMode(hdc, MM_ANISOTROPIC);
      SetWindowExtEx(hdc, 1, 1, nullptr);
      SetViewportExtEx(hdc, 3, 3, nullptr);
      SetViewportOrgEx(hdc, 60, 60, nullptr);
      velq::test::scene::DrawScene(hdc, pattern, dib);
      RestoreDC(hdc, saved);
      DrawTextAndCurve(hdc, i);
      ASSERT_GT(EndPage(hdc), 0) << GetLastError();
    }
    ASSERT_GT(EndDoc(hdc), 0) << GetLastError();
    DeleteObject(pattern);
  }

  // Journals recorded here: boxes 2-up, the scene 9-up with separator lines and in reverse
  // order, fitted to the paper, and forced through the journal with plain settings.
  std::vector<Seed> RecordedSeeds() {
    const struct {
      const char* name;
      std::vector<velq::print::Assignment> options;
      bool scene;
      int pages;
    } jobs[] = {
        {"recorded-boxes-2up", {{"iMultiImage", "1"}}, false, 3},
        {"recorded-scene-9up-lines", {{"iMultiImage", "5"}, {"fMultiSeparatorLines", "1"}}, true, 2},
        {"recorded-scene-reverse", {{"iMultiImage", "1"}, {"PrintOrder", "1"}}, true, 3},
        {"recorded-scene-fit", {{"iPageSizeCheckBox", "1"}}, true, 1},
        {"recorded-scene-subst", {{"fEnableCharSubst", "1"}}, true, 1},
    };
    std::vector<Seed> out;
    for (const auto& job : jobs) {
      SCOPED_TRACE(job.name);
      ByteVec bytes = Record(job.options, [&](HDC hdc) {
        if (job.scene) DrawScenes(hdc, job.pages);
        else PrintBoxes(hdc, job.pages);
      });
      if (!bytes.empty()) out.push_back({job.name, std::move(bytes)});
    }
    return out;
  }

  // One play of the bytes as the file "job.jnl" of the working folder, after the outputs of the
  // last one are gone; the debug output in debug_.
  velq::test::ConfinedPlay Play(const ByteVec& bytes) {
    unlink(port_.c_str());
    unlink("out.prn");
    EXPECT_TRUE(velq::test::WriteFileBytes("job.jnl", std::string(bytes.begin(), bytes.end())));
    velq::test::DebugCapture capture;
    velq::test::ConfinedPlay play = velq::test::PlayConfined("job.jnl", kMaxSides);
    debug_ = capture.text();
    if (play.output.empty()) play.output = port_;
    return play;
  }

  std::string port_, debug_;
  std::u16string face_;
  fs::path cwd_;
};

TEST_F(RecordedSmokeTest, SeedJournalsPlayWholeOnTheRecordingPrinter) {
  std::vector<Seed> seeds = RecordedSeeds();
  ASSERT_EQ(seeds.size(), 5u);
  for (Seed& s : BuilderSeeds()) seeds.push_back(std::move(s));
  const char* folder = getenv("VELQ_FUZZ_SEEDS");
  if (folder != nullptr && *folder != 0) fs::create_directories(folder);
  for (const Seed& s : seeds) {
    SCOPED_TRACE(s.name);
    const velq::test::ConfinedPlay play = Play(s.bytes);
    EXPECT_FALSE(play.refused);
    EXPECT_FALSE(play.stopped);
    EXPECT_EQ(play.error, 0) << debug_;
    EXPECT_EQ(access(play.output.c_str(), F_OK), 0) << "the job's output " << play.output;
    if (folder != nullptr && *folder != 0) {
      EXPECT_TRUE(velq::test::WriteFileBytes(std::string(folder) + "/" + s.name + ".jnl",
                                             std::string(s.bytes.begin(), s.bytes.end())));
    }
  }
}

// 30,000 collated copies of three pages 4-up plan a side for each copy; the play is stopped before
// the first, as a closed window stops it, and ends as a cancelled job with nothing left behind.
TEST_F(RecordedSmokeTest, AJobOfThousandsOfCopiesStopsCleanlyBeforeItsFirstSide) {
  velq::test::JDocHead doc;
  doc.printer = kPlayer;
  doc.output = u"out.prn";
  doc.devmode[86] = 30000 & 0xFF;  // dmCopies
  doc.devmode[87] = 30000 >> 8;
  velq::test::JJobFinish jf = velq::test::PlainJobFinish();
  jf.wLayoutType = 3;
  jf.wNupColumns = 2;
  jf.wNupRows = 2;
  jf.wJobFinishFlags = 0x40 | 0x01;  // N-up, collated
  JournalBuilder b;
  b.DocHead(doc);
  b.JobFinish(jf);
  for (int i = 0; i < 3; ++i) {
    b.BeginPage();
    b.EndPage();
  }
  const ByteVec journal = b.Build();
  const velq::test::ConfinedPlay play = Play(journal);
  EXPECT_TRUE(play.stopped);
  EXPECT_EQ(play.error, 2) << debug_;
  EXPECT_NE(debug_.find("stop:"), std::string::npos) << debug_;
  EXPECT_NE(access("out.prn", F_OK), 0);
  EXPECT_EQ(velq::test::ReadFileBytes("job.jnl"), std::string(journal.begin(), journal.end()));
}

TEST_F(RecordedSmokeTest, MutatedRecordedJournalsNeverCrashAndLoseNothing) {
  std::vector<Seed> seeds = RecordedSeeds();
  ASSERT_FALSE(seeds.empty());
  for (Seed& s : BuilderSeeds()) seeds.push_back(std::move(s));
  unsetenv("VELQ_GDI_TRACE");  // speed: the trace is not looked at
  std::mt19937 rng(20261219);
  int played = 0;
  for (int round = 0; round < 400; ++round) {
    ByteVec j = seeds[static_cast<size_t>(round) % seeds.size()].bytes;
    velq::test::MutateJournal(j, rng);
    SCOPED_TRACE(round);
    const velq::test::ConfinedPlay play = Play(j);
    if (play.refused) continue;
    ++played;
    EXPECT_TRUE(play.error == 0 || play.error == 1 || play.error == 2) << play.error;
    EXPECT_EQ(velq::test::ReadFileBytes("job.jnl"), std::string(j.begin(), j.end()));
    if (play.error != 0 && !play.outputExisted) {
      EXPECT_NE(access(play.output.c_str(), F_OK), 0) << debug_;
    }
  }
  EXPECT_GT(played, 300);
}

}  // namespace
