// The user order as the family-A model answers it: the player's block of escape 15206 sub-code 8
// goes to the model's job-finishing callback of the family-A graphics DLL (the answer the DLL's
// escape hook gives once the PostScript core hands GDI that hook), with iPrnOrder 2 (the odd
// sides) and 3 (the even ones), with and without duplex.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "graphics/model_callbacks.h"
#include "platform/base/internal/text.h"
#include "tests/player/page_tables_fixture.h"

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

}  // namespace
