// The rendering side's write callback, which the action lists call with 1001 (the custom paper in
// points) and 3333 (a booklet becomes duplex 3). The settings' state part is found from the
// block's offsets: here an add-on's document and printer parts move it away from the layout's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/model_write_callback.h"
#include "model/devmode.h"
#include "tests/support/mcb_builder.h"

namespace {

using velq::model::kLayout;

// An add-on with parts of its own ahead of the model's state part.
ADDONFUNCTABLE MakeAddOn() {
  ADDONFUNCTABLE t{};
  t.iAddOnId = ADDON_ID_WATERMARK;
  t.cbDocPart = 64;
  t.cbPrinterPart = 32;
  t.cbStatePart = 16;
  return t;
}
const ADDONFUNCTABLE kAddOn = MakeAddOn();

class WriteCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velq::test::McbSpec spec;
    spec.addOnTables[20] = &kAddOn;
    mcb = velq::test::BuildModelControlBlock(spec);
    ASSERT_NE(mcb, nullptr);
    ASSERT_NE(mcb->iOffsetSS, kLayout.offsetSS) << "the add-on must move the state part";
    const BYTE* d = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
    image.assign(d, d + mcb->iCompleteDevmodeSize);
  }
  _CDEVMODE* dm() { return reinterpret_cast<_CDEVMODE*>(image.data()); }
  // A state-part field where the block puts it.
  INT& State(const char* name) {
    const auto* f = kLayout.Find(name);
    return *reinterpret_cast<INT*>(image.data() + mcb->iOffsetSS + (f->offset - kLayout.offsetSS));
  }
  INT Call(INT id, INT value) { return ModelWriteCallBack(mcb.get(), nullptr, dm(), id, value, 1); }

  velq::test::McbPtr mcb;
  std::vector<BYTE> image;
};

TEST_F(WriteCallbackTest, CustomPaperSizeInPoints) {
  const struct {
    SHORT paper, width, length;
    INT value;
    INT answer, psWidth, psLength;
  } cases[] = {
      {256, 2159, 2794, 0, 0, 612, 792},  // 215.9 x 279.4 mm: 612.5 and 792.5 rounded down
      {256, 1000, 1500, 0, 0, 283, 425},  // 283.46 and 425.2
      {256, 1, 2, 0, 0, 0, 1},            // 0.28 and 0.57 points
      {1, 2159, 2794, 0, 0, -7, -7},      // Letter: nothing changes
      {256, 2159, 2794, 5, 5, -7, -7},    // another value: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper * 100000 + c.value);
    dm()->dm.dmPaperSize = c.paper;
    dm()->dm.dmPaperWidth = c.width;
    dm()->dm.dmPaperLength = c.length;
    State("iPSPaperWidth") = -7;
    State("iPSPaperLength") = -7;
    EXPECT_EQ(Call(MODELWRITE_CUSTOM_PAPER, c.value), c.answer);
    EXPECT_EQ(State("iPSPaperWidth"), c.psWidth);
    EXPECT_EQ(State("iPSPaperLength"), c.psLength);
  }
}

TEST_F(WriteCallbackTest, ABookletBecomesDuplexThreeOnce) {
  dm()->iDuplex = 1;
  State("SSDuplex") = 1;
  State("SSBooklet") = 1;
  // The layout's own place of the field is not where this block keeps it.
  const auto* booklet = kLayout.Find("SSBooklet");
  INT atLayout = 0;
  std::memcpy(&atLayout, image.data() + booklet->offset, sizeof atLayout);
  EXPECT_EQ(Call(MODELWRITE_BOOKLET, 0), 3);
  EXPECT_EQ(dm()->iDuplex, 3);
  EXPECT_EQ(State("SSDuplex"), 3);
  EXPECT_EQ(State("SSBooklet"), 0);
  INT afterAtLayout = 0;
  std::memcpy(&afterAtLayout, image.data() + booklet->offset, sizeof afterAtLayout);
  EXPECT_EQ(afterAtLayout, atLayout);
  EXPECT_EQ(Call(MODELWRITE_BOOKLET, 0), MODELWRITE_BOOKLET);
  EXPECT_EQ(dm()->iDuplex, 3);
}

TEST_F(WriteCallbackTest, OtherIdsAnswerTheirIdAndChangeNothing) {
  const std::vector<BYTE> before = image;
  EXPECT_EQ(Call(77, 5), 77);
  EXPECT_EQ(Call(0, 5), 0);
  EXPECT_EQ(image, before);
  EXPECT_EQ(ModelWriteCallBack(nullptr, nullptr, dm(), MODELWRITE_BOOKLET, 0, 0), MODELWRITE_BOOKLET);
  EXPECT_EQ(ModelWriteCallBack(mcb.get(), nullptr, nullptr, MODELWRITE_CUSTOM_PAPER, 4, 0), 4);
}

}  // namespace
