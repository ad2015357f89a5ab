// Escapes through ExtEscape on a printer DC of the real family-A driver: the GDI client's escape
// road, the graphics DLL (which answers 15206 and 15212 itself) and the core; then random escape
// numbers, sizes and contents, after which the job still renders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "model/devmode_lifecycle.h"
#include "model/fieldtable.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/spooler/spooler.h"
#include "tests/support/ghostscript.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::ReadFileBytes;
using velq::test::ScratchDir;

constexpr const char16_t* kModel = u"TOVAR QN-410 PS";

// The random run: 100,000 escapes in the sanitizer build, where a stray read or write is
// reported; fewer in the ordinary build, which only sees crashes.
#if defined(VELQ_SANITIZE)
constexpr int kRandomEscapes = 100000;
#else
constexpr int kRandomEscapes = 20000;
#endif

class EscapeRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("escaperoad");
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    ASSERT_TRUE(velq::graphics::SetDriverDirectory(FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr, nullptr,
                                   nullptr, nullptr))
        << GetLastError();
    hdc_ = CreateDCW(u"winspool", kModel, nullptr, nullptr);
    ASSERT_NE(hdc_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (hdc_ != nullptr) DeleteDC(hdc_);
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }
  int Ext(int esc, const std::vector<BYTE>& in, std::vector<BYTE>* out, int cjOut) {
    out->assign(static_cast<size_t>(cjOut) + 16, 0xA5);
    const int r = ExtEscape(hdc_, esc, static_cast<int>(in.size()), reinterpret_cast<LPCSTR>(in.data()), cjOut,
                            reinterpret_cast<LPSTR>(out->data()));
    for (size_t i = static_cast<size_t>(cjOut); i < out->size(); ++i) EXPECT_EQ((*out)[i], 0xA5) << "past the output";
    return r;
  }
  std::unique_ptr<ScratchDir> scratch_;
  HDC hdc_ = nullptr;
};

std::vector<BYTE> Word(WORD w) { return {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)}; }

TEST_F(EscapeRoadTest, EscapesReachTheCoreThroughTheGraphicsDll) {
  const std::u16string out = FromUtf8(*scratch_ / "job.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Escapes";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(hdc_, &di), 0) << GetLastError();
  std::vector<BYTE> o;
  const struct {
    int esc;
    std::vector<BYTE> in;
    int cjOut;
    int result;
  } cases[] = {
      {QUERYESCSUPPORT, Word(15202), 0, 1},
      {QUERYESCSUPPORT, Word(15003), 0, 0},
      {15003, {}, 0, -1},
      {0x10000 | 15002, {}, 0, -2},  // the settings' size: more than the public part
      {GETTECHNOLOGY, {}, 10, 0},
      {SETCOPYCOUNT, {1, 0, 0}, 4, -1},
      {15208, {0, 0, 0, 0, 2, 0, 0, 0}, 0, 1},
      {15206, Word(99), 2, 0},  // the graphics DLL's own, an unknown code
  };
  for (const auto& c : cases) {
    const int r = Ext(c.esc, c.in, &o, c.cjOut);
    if (c.result == -2) {
      EXPECT_GT(r, 220) << c.esc;
    } else {
      EXPECT_EQ(r, c.result) << c.esc;
    }
  }
  ASSERT_GT(StartPage(hdc_), 0);
  ASSERT_GT(EndPage(hdc_), 0);
  ASSERT_GT(EndDoc(hdc_), 0) << GetLastError();
}

// The settings round trip the printer interface DLL makes at STARTDOC, through the real driver:
// the core's copy limit (what QUERYESCSUPPORT answers for SETCOPYCOUNT) is the model layer's, so
// an image with that many copies is taken and printed, and one beyond it is refused.
TEST_F(EscapeRoadTest, ASettingsRoundTripEditsTheCopiesUpToTheModelsLimit) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const std::u16string out = FromUtf8(*scratch_ / "roundtrip.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Round trip";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(hdc_, &di), 0) << GetLastError();
  const int size = ExtEscape(hdc_, 15002, 0, nullptr, 0, nullptr);
  ASSERT_GT(size, 220);
  std::vector<BYTE> image(static_cast<size_t>(size));
  ASSERT_EQ(ExtEscape(hdc_, 15000, 0, nullptr, size, reinterpret_cast<LPSTR>(image.data())), 1);
  const WORD copyCount = SETCOPYCOUNT;
  const int limit = ExtEscape(hdc_, QUERYESCSUPPORT, sizeof copyCount, reinterpret_cast<LPCSTR>(&copyCount), 0, nullptr);
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(kModel, nullptr, nullptr);
  ASSERT_NE(mcb, nullptr);
  EXPECT_EQ(limit, ModelGetMaxCopies(mcb, reinterpret_cast<_CDEVMODE*>(image.data())));
  ASSERT_GT(limit, 3);
  auto put = [&image](const char* name, INT value) {
    const velq::model::FieldInfo* f = velq::model::kLayout.Find(name);
    ASSERT_NE(f, nullptr) << name;
    std::memcpy(image.data() + f->offset, &value, sizeof value);
  };
  // Beyond the limit: refused, and the job keeps its settings.
  put("iCopies", limit + 1);
  EXPECT_EQ(ExtEscape(hdc_, 15001, size, reinterpret_cast<LPCSTR>(image.data()), 0, nullptr), 0);
  put("iCopies", 3);
  put("iJobAccountEnable", 1);
  std::memcpy(image.data() + velq::model::kLayout.Find("szJobAccountNumber")->offset, "54321", 6);
  ASSERT_EQ(ExtEscape(hdc_, 15001, size, reinterpret_cast<LPCSTR>(image.data()), 0, nullptr), 1) << GetLastError();
  ASSERT_GT(StartPage(hdc_), 0);
  ASSERT_GT(EndPage(hdc_), 0);
  ASSERT_GT(EndDoc(hdc_), 0) << GetLastError();
  const std::string job = ReadFileBytes(*scratch_ / "roundtrip.ps");
  EXPECT_NE(job.find("\n3 #C\n"), std::string::npos);
  const size_t postscript = job.find("%!PS");
  ASSERT_NE(postscript, std::string::npos);
  EXPECT_NE(job.substr(0, postscript).find("54321"), std::string::npos) << "the edit in the job's PJL header";
  const velq::test::RenderResult rr = velq::test::RenderPostScript(job, 36);
  EXPECT_TRUE(rr.run.ok()) << rr.run.Transcript();
  EXPECT_EQ(rr.pages.size(), 3u);
}

TEST_F(EscapeRoadTest, RandomEscapesLeaveAJobThatStillRenders) {
  if (!velq::test::GhostscriptAvailable()) GTEST_SKIP() << "no Ghostscript";
  const std::u16string out = FromUtf8(*scratch_ / "random.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Random";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(hdc_, &di), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc_), 0);
  // The numbers the core answers, with random high bits, and any other number.
  const int known[] = {8, 17, 20, 33, 38, 42, 4096, 4097, 4098, 4111, 15000, 15002, 15004, 15005, 15200,
                       15201, 15203, 15204, 15208, 15206, 15212, 32801, 1234, 15003};
  std::mt19937 rng(7);
  std::vector<BYTE> o;
  for (int i = 0; i < kRandomEscapes; ++i) {
    int esc = (i % 3 == 0) ? static_cast<int>(rng()) : known[rng() % std::size(known)] | static_cast<int>(rng() & 0x7FFF0000);
    // Escapes that write the application's bytes or replace the settings would make the job
    // unreadable on purpose; they have their own tests.
    const int low = esc & 0xFFFF;
    if (low == 19 || low == 37 || low == 4115 || low == 15001 || low == 25089 || low == 15202 || low == 33 ||
        low == 32801 || low == 38 || low == 4096 || low == 15005) {
      esc = 15003;
    }
    std::vector<BYTE> in(rng() % 40);
    for (BYTE& b : in) b = static_cast<BYTE>(rng());
    Ext(esc, in, &o, static_cast<int>(rng() % 40));
  }
  // Whatever the brackets were left at, the page still closes.
  for (int i = 0; i < 4; ++i) ExtEscape(hdc_, 4098, 0, nullptr, 0, nullptr);
  RECT r{600, 600, 1200, 1200};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(hdc_, &r, black);
  ASSERT_GT(EndPage(hdc_), 0);
  ASSERT_GT(EndDoc(hdc_), 0) << GetLastError();
  const velq::test::RenderResult rr = velq::test::RenderPostScript(ReadFileBytes(*scratch_ / "random.ps"), 36);
  EXPECT_TRUE(rr.run.ok()) << rr.run.Transcript();
  ASSERT_GE(rr.pages.size(), 1u);
  EXPECT_GT(rr.pages[0].CountDark(), 20 * 20);
}

// The escapes the run above leaves out write the application's bytes or replace the settings;
// with random numbers, sizes and contents they too read only inside the input and write only
// inside the output (the sanitizer build reports any other access), and the job still ends.
TEST_F(EscapeRoadTest, RandomEscapesOfEveryKindStayInsideTheirBuffers) {
  const std::u16string out = FromUtf8(*scratch_ / "every.ps");
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = u"Every kind";
  di.lpszOutput = out.c_str();
  ASSERT_GT(StartDocW(hdc_, &di), 0) << GetLastError();
  ASSERT_GT(StartPage(hdc_), 0);
  const int raw[] = {19, 33, 37, 38, 4096, 4115, 15001, 15005, 15202, 25089, 32801, 17, 4097, 4098, 15000, 15002};
  std::mt19937 rng(11);
  std::vector<BYTE> o;
  for (int i = 0; i < kRandomEscapes; ++i) {
    const int esc = (i % 5 == 0) ? static_cast<int>(rng())
                                 : raw[rng() % std::size(raw)] | static_cast<int>(rng() & 0x7FFF0000);
    std::vector<BYTE> in(rng() % 48);
    for (BYTE& b : in) b = static_cast<BYTE>(rng());
    // A count word that claims more than the input holds, now and then.
    if (in.size() >= 2 && rng() % 4 == 0) in[1] = 0xFF;
    Ext(esc, in, &o, static_cast<int>(rng() % 48));
  }
  EndPage(hdc_);
  EXPECT_GT(EndDoc(hdc_), 0) << GetLastError();
}

}  // namespace
