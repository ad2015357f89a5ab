// Engine brushes: realisation through the device's DrvRealizeBrush on first use, then reuse.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::BitmapSurface;
using velq::test::BrushBuilder;
using velq::test::TestDevice;
using velq::test::XlateBuilder;

namespace {

// What the test driver's DrvRealizeBrush saw and how it answers.
struct RealizeLog {
  int calls = 0;
  BRUSHOBJ* pbo = nullptr;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* xlo = nullptr;
  ULONG hatch = 0;
  bool fail = false;
  bool storeItself = true;  // the driver stores its realisation in pvRbrush
  bool askAgain = false;    // the driver asks for the brush's realisation while realising it
  // Starts as a non-null marker, so a null found here later proves that the nested request ran and
  // was answered with null.
  PVOID askedAgain = reinterpret_cast<PVOID>(1);
};
RealizeLog g_log;

// The realisation: a tag, the hatch style and the pattern's first byte.
struct Realisation {
  char tag[8];
  ULONG hatch;
  BYTE firstPatternByte;
};

// Copies its arguments into g_log, then acts on the switches a test has set there. A forced
// failure returns before any block is allocated, so a failed call leaves nothing on the brush.
BOOL TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch) {
  RealizeLog& log = g_log;
  ++log.calls;
  log.pbo = pbo;
  log.target = psoTarget;
  log.pattern = psoPattern;
  log.mask = psoMask;
  log.xlo = pxlo;
  log.hatch = iHatch;
  // This must come before the allocation and before pvRbrush is set, while the brush has no
  // realisation that the engine could hand back.
  if (log.askAgain) log.askedAgain = BRUSHOBJ_pvGetRbrush(pbo);
  if (log.fail) return FALSE;
  auto* r = static_cast<Realisation*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(Realisation)));
  if (!r) return FALSE;
  // Seven letters and the terminating NUL fill tag exactly, which lets the test compare it as a C
  // string.
  std::memcpy(r->tag, "REALISE", 8);
  r->hatch = iHatch;
  r->firstPatternByte = psoPattern ? *static_cast<BYTE*>(psoPattern->pvScan0) : 0;
  // With storeItself off the block is allocated but pvRbrush stays untouched, so the engine has to
  // pick the block up itself.
  if (log.storeItself) pbo->pvRbrush = r;
  return TRUE;
}

class EngineBrush : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the log and its switches start from their
  // defaults every time. The reset runs after dev_ is built; tests set their switches in the body,
  // after this.
  EngineBrush() : dev_({DRVFN{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&TestRealizeBrush)}}) { g_log = RealizeLog{}; }
  TestDevice dev_;
};

TEST_F(EngineBrush, IsRealisedOnceThroughTheDriverAndThenReused) {
  BitmapSurface pattern(8, 8, BMF_1BPP);
  pattern.Row(0)[0] = 0xA5;
  XlateBuilder xlo = XlateBuilder::TableToRgb({0x000000u, 0xFFFFFFu});
  BrushBuilder brush = BrushBuilder::Pattern(dev_.surface(), pattern.get(), xlo.get());
  // All bits set marks a brush that has no solid colour and so needs a realisation.
  EXPECT_EQ(brush.get()->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(brush.get()->pvRbrush, nullptr);

  auto* r = static_cast<Realisation*>(BRUSHOBJ_pvGetRbrush(brush.get()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_STREQ(r->tag, "REALISE");
  EXPECT_EQ(r->firstPatternByte, 0xA5);
  EXPECT_EQ(g_log.pbo, brush.get());
  EXPECT_EQ(g_log.target, dev_.surface());
  EXPECT_EQ(g_log.pattern, pattern.get());
  EXPECT_EQ(g_log.mask, nullptr);
  EXPECT_EQ(g_log.xlo, xlo.get());
  // A pattern brush has no hatch style; HS_DDI_MAX lies just past the valid styles and tells the
  // driver so.
  EXPECT_EQ(g_log.hatch, HS_DDI_MAX);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 16, 0u);

  // Reused: the same block, without a second call.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), r);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), r);
  EXPECT_EQ(g_log.calls, 1);

  // Another brush has a realisation of its own.
  BrushBuilder hatch = BrushBuilder::Hatch(HS_DIAGCROSS, dev_.surface(), xlo.get());
  // The first brush is still alive here, so a different address shows that realisations are kept
  // per brush and not shared per device.
  auto* h = static_cast<Realisation*>(BRUSHOBJ_pvGetRbrush(hatch.get()));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, r);
  EXPECT_EQ(h->hatch, HS_DIAGCROSS);
  EXPECT_EQ(g_log.calls, 2);
}

TEST_F(EngineBrush, TakesTheDriversBlockWhenTheDriverDoesNotStoreIt) {
  g_log.storeItself = false;
  BrushBuilder brush = BrushBuilder::Hatch(HS_CROSS, dev_.surface());
  PVOID r = BRUSHOBJ_pvGetRbrush(brush.get());
  ASSERT_NE(r, nullptr);
  // The driver never wrote this field in this test, so the value can only come from the engine.
  EXPECT_EQ(brush.get()->pvRbrush, r);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), r);
  EXPECT_EQ(g_log.calls, 1);
}

TEST_F(EngineBrush, AFailedRealisationGivesNullAndIsTriedAgain) {
  g_log.fail = true;
  BrushBuilder brush = BrushBuilder::Hatch(HS_HORIZONTAL, dev_.surface());
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  // Two lookups gave two driver calls: a failure is not remembered. Once the driver succeeds, the
  // third lookup makes call three and returns a block.
  EXPECT_EQ(g_log.calls, 2);
  g_log.fail = false;
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  EXPECT_EQ(g_log.calls, 3);
}

TEST_F(EngineBrush, ARealisationInProgressIsNotAskedForAgain) {
  g_log.askAgain = true;
  BrushBuilder brush = BrushBuilder::Hatch(HS_VERTICAL, dev_.surface());
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
  // Null instead of the initial marker 1 shows the inner request was refused, and the single call
  // shows it did not recurse into the driver.
  EXPECT_EQ(g_log.askedAgain, nullptr);
  EXPECT_EQ(g_log.calls, 1);
}

TEST_F(EngineBrush, BrushesWithoutARealisingDriverGiveNull) {
  BrushBuilder solid = BrushBuilder::Solid(0x00FF00u);
  EXPECT_EQ(solid.get()->iSolidColor, 0x00FF00u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);

  TestDevice bare({});  // a driver without DrvRealizeBrush
  BrushBuilder noRealizer = BrushBuilder::Hatch(HS_CROSS, bare.surface());
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(noRealizer.get()), nullptr);

  BitmapSurface bitmap(8, 8, BMF_24BPP);  // a target that belongs to no device
  BrushBuilder noDevice = BrushBuilder::Hatch(HS_CROSS, bitmap.get());
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(noDevice.get()), nullptr);
  // Covers all three brushes above, since the log is shared by the whole test: none of them
  // reached the driver's function.
  EXPECT_EQ(g_log.calls, 0);

  // Memory for a realisation can still be had; it goes with the brush.
  EXPECT_NE(BRUSHOBJ_pvAllocRbrush(noDevice.get(), 64), nullptr);
  // A size of zero still yields a block; only the missing brush below gives null.
  EXPECT_NE(BRUSHOBJ_pvAllocRbrush(noDevice.get(), 0), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(nullptr, 64), nullptr);
}

}  // namespace
