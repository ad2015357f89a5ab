// The user order as the family-A model answers it: the player's block of escape 15206 sub-code 8
// goes to the model's job-finishing callback of the family-A graphics DLL, with iPrnOrder 2 (the
// odd sides) and 3 (the even ones), with and without duplex; then the same through the player's
// own seams over an installed printer, where the DLL's escape hook answers on an information
// context, and a whole play printing only the sides the model chose.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "graphics/model_callbacks.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/spooler.h"
#include "tests/graphics/job_checks.h"
#include "tests/player/page_tables_fixture.h"
#include "tests/support/family_a_root.h"
#include "tools/print/job_settings.h"

namespace {

using velq::test::JobShape;
using velq::test::PageTablesTest;
namespace player = velq::player;

struct ModelAnswer {
  _MCB* mcb = nullptr;
  std::vector<BYTE> settings;  // the job's private DEVMODE image
  int calls = 0;
};

// As the graphics DLL's escape: input and output the same size, the code word stripped, the
// entry count held to the room of the block.
int AskTheModel(player::PlayerGlobals*, uint8_t* block, int size, void* context) {
  auto* m = static_cast<ModelAnswer*>(context);
  ++m->calls;
  if (size < 10) return 0;
  DWORD entries = 0;
  std::memcpy(&entries, block + 6, 4);
  const DWORD room = static_cast<DWORD>((size - 10) / 4);
  if (entries > room) std::memcpy(block + 6, &room, 4);
  auto* dm = reinterpret_cast<_CDEVMODE*>(m->settings.data());
  return ModelJobFinishCallBack(m->mcb, nullptr, dm, nullptr, 8, block + 2) == 1 ? 1 : 0;
}

TEST_F(PageTablesTest, UserOrderOfTheFamilyAModel) {
  ASSERT_TRUE(velq::graphics::SetDriverDirectory(velq::plat::FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
  ModelAnswer model;
  model.mcb = velq::graphics::GetModelDataControlBlock(u"TOVAR QN-410 PS", nullptr, nullptr);
  ASSERT_NE(model.mcb, nullptr);
  struct Case {
    INT order;
    bool duplex;
    const char* chain;
  };
  const Case cases[] = {
      {2, false, "1 3 5"},
      {3, false, "2 4"},
      // Five sides and the blank back make six: the odd ones, and the blank the odd count needs.
      {2, true, "(1,3)(5,b)"},
      {3, true, "(2,4)(b,b)"},
      {1, false, "1 2 3 4 5"},  // not answered: the recorded order stays
  };
  velq::test::JJobFinish jf = velq::test::PlainJobFinish();
  jf.wPageOrder = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + (c.duplex ? " duplex" : ""));
    model.settings.assign(reinterpret_cast<BYTE*>(model.mcb->lpDefaultDM),
                          reinterpret_cast<BYTE*>(model.mcb->lpDefaultDM) + model.mcb->iCompleteDevmodeSize);
    reinterpret_cast<_CDEVMODE*>(model.settings.data())->iPrnOrder = c.order;
    model.calls = 0;
    JobShape shape;
    shape.pages = 5;
    shape.duplex = c.duplex;
    player::PlayerGlobals g;
    const std::string path = Write(Journal(jf, shape), "plan.jnl");
    g.seams = {&velq::test::TableMeasure, &AskTheModel, &model};
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    ASSERT_EQ(player::CheckJournalTrailer(&g), 0);
    ASSERT_EQ(player::LoadJournal(&g), 0);
    ASSERT_EQ(player::InitialiseJournalPlayer(&g), 0);
    ASSERT_EQ(player::CompletePageLayout(&g), 0) << g.errorRule;
    EXPECT_EQ(velq::test::ChainText(g), c.chain);
    EXPECT_EQ(model.calls, c.order == 1 ? 1 : 2);
    player::CleanUp(&g);
  }
}

// The same order asked the way the player asks it: its own measurer and user-order seams over an
// installed family-A printer, so that the block of 15206 goes through ExtEscape on the information
// context the measurer left, into the graphics DLL's escape hook and the model's callback.
class RealUserOrderTest : public velq::test::FamilyARootTest {
 protected:
  RealUserOrderTest() : FamilyARootTest("realorder") {}
  void SetUp() override {
    FamilyARootTest::SetUp();
    ASSERT_TRUE(VelqInstallPrinter(kModel, kModel, velq::plat::FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL",
                                   nullptr, nullptr, nullptr, nullptr));
    mcb_ = velq::graphics::GetModelDataControlBlock(kModel, nullptr, nullptr);
    ASSERT_NE(mcb_, nullptr);
  }
  // The print command's job DEVMODE with the player's mark; `image` gets the whole settings image.
  std::vector<BYTE> JobDevmode(INT order, bool duplex, std::vector<BYTE>* image) const {
    image->assign(reinterpret_cast<BYTE*>(mcb_->lpDefaultDM),
                  reinterpret_cast<BYTE*>(mcb_->lpDefaultDM) + mcb_->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.paper = "A4";
    s.duplex = duplex ? "long" : "none";
    s.document.push_back({"iPrnOrder", std::to_string(order)});
    velq::print::SettingsReport report;
    std::string why;
    std::vector<BYTE> dm;
    EXPECT_TRUE(velq::print::BuildJobDevmode(mcb_, s, reinterpret_cast<_CDEVMODE*>(image->data()), &dm, &report, &why))
        << why;
    if (dm.size() < sizeof(DEVMODEW)) return {};
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmFields |= 0x00600000u;
    pub->dmDisplayFlags = 0x205A5651u;
    pub->dmDisplayFrequency = 0x4C505344u;
    dm.resize(size_t{pub->dmSize} + pub->dmDriverExtra);
    return dm;
  }
  // Five empty A4 pages in the model's user order.
  std::string FivePages(const std::vector<BYTE>& dm, const std::string& name) const {
    velq::test::JDocHead doc;
    doc.printer = kModel;
    doc.output = velq::plat::FromUtf8(*scratch_ / (name + ".ps"));
    doc.devmode.assign(dm.begin(), dm.end());
    velq::test::JJobFinish jf = velq::test::PlainJobFinish();
    jf.wPageOrder = 4;
    velq::test::JournalBuilder b;
    b.DocHead(doc);
    b.JobFinish(jf);
    for (int i = 0; i < 5; ++i) {
      b.BeginPage(9, 1);
      b.EndPage();
    }
    const velq::test::ByteVec bytes = b.Build();
    const std::string path = *scratch_ / (name + ".jnl");
    EXPECT_TRUE(velq::test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
    return path;
  }
  // The plan of the journal with the given seams (the player's own when `model` is null); the
  // chain or the error.
  static std::string Plan(const std::string& path, ModelAnswer* model) {
    player::PlayerGlobals g;
    // Record 1 names the printer before the layout runs.
    g.lpszPrinter = kModel;
    if (model != nullptr) g.seams = {&velq::test::TableMeasure, &AskTheModel, model};
    g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
    if (g.iError == 0) player::CheckJournalTrailer(&g);
    if (g.iError == 0) player::LoadJournal(&g);
    if (g.iError == 0) player::InitialiseJournalPlayer(&g);
    if (g.iError == 0) player::CompletePageLayout(&g);
    const std::string out = g.iError == 0 ? velq::test::ChainText(g) : "error: " + g.errorRule;
    player::CleanUp(&g);
    return out;
  }
  static constexpr const char16_t* kModel = u"TOVAR QN-410 PS";
  _MCB* mcb_ = nullptr;
};

TEST_F(RealUserOrderTest, TheModelsOrderThroughExtEscapeOnAnInformationContext) {
  struct Case {
    INT order;
    bool duplex;
    const char* chain;
  };
  const Case cases[] = {
      {2, false, "1 3 5"},
      {3, false, "2 4"},
      {2, true, "(1,3)(5,b)"},
      {3, true, "(2,4)(b,b)"},
      {1, false, "1 2 3 4 5"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.order) + (c.duplex ? "-duplex" : "");
    SCOPED_TRACE(name);
    ModelAnswer model;
    model.mcb = mcb_;
    const std::vector<BYTE> dm = JobDevmode(c.order, c.duplex, &model.settings);
    ASSERT_FALSE(dm.empty());
    const std::string path = FivePages(dm, name);
    // The driver's answer through GDI, and the model's callback asked directly, agree.
    EXPECT_EQ(Plan(path, nullptr), c.chain);
    EXPECT_EQ(Plan(path, &model), c.chain);
  }
}

// The whole play of such a journal on the real driver prints only the sides the model chose.
TEST_F(RealUserOrderTest, APlayPrintsTheOddSidesOnly) {
  std::vector<BYTE> image;
  const std::vector<BYTE> dm = JobDevmode(2, false, &image);
  ASSERT_FALSE(dm.empty());
  const std::string path = FivePages(dm, "odd");
  player::PlayerGlobals g;
  g.lpszJournal = path.c_str();
  g.hJournal = player::jfOpenFile(&g, path.c_str(), FALSE);
  if (g.iError == 0) player::CheckJournalTrailer(&g);
  if (g.iError == 0) player::LoadJournal(&g);
  while (g.iError == 0 && player::PlayerDone(&g) == 0) player::PlayTheNextRecord(&g);
  const std::string rule = g.errorRule;
  const int32_t error = g.iError;
  player::CleanUp(&g);
  ASSERT_EQ(error, 0) << rule;
  velq::test::JobExpectation e;
  e.pages = 3;
  velq::test::ExpectJob(velq::test::ReadFileBytes(*scratch_ / "odd.ps"), e, "iPrnOrder 2");
}

}  // namespace
