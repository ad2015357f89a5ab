// Engine devices, device surfaces and their hooks, surface erasing, palettes and semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::BitmapSurface;
using velq::test::TestDevice;

namespace {

// A driver whose every function counts its calls.
std::atomic<int> g_calls[INDEX_LAST];

// Each index gets its own function and counter. The tests can thus tell by the pointer which table
// entry they were given, and by the counters whether the engine called the driver.
template <ULONG I>
BOOL Counted() {
  ++g_calls[I];
  return TRUE;
}

// Pairs an index with its counting function, cast to the untyped PFN that the driver table holds.
template <ULONG I>
DRVFN Fn() {
  return DRVFN{I, reinterpret_cast<PFN>(&Counted<I>)};
}

// DrvPaint and DrvLineTo are here so that a test can leave out their hook bits and see them
// withheld. DrvEscape is absent, to stand for a function the driver does not have.
std::vector<DRVFN> CountingDriver() {
  return {Fn<INDEX_DrvEnablePDEV>(),   Fn<INDEX_DrvBitBlt>(),          Fn<INDEX_DrvStretchBlt>(),
          Fn<INDEX_DrvTextOut>(),      Fn<INDEX_DrvStrokePath>(),      Fn<INDEX_DrvFillPath>(),
          Fn<INDEX_DrvStrokeAndFillPath>(), Fn<INDEX_DrvCopyBits>(),   Fn<INDEX_DrvPaint>(),
          Fn<INDEX_DrvLineTo>(),       Fn<INDEX_DrvStartPage>(),       Fn<INDEX_DrvRealizeBrush>()};
}

// The counters are never reset between tests, so compare a sum taken before with one taken after
// rather than with zero.
int TotalCalls() {
  int n = 0;
  for (auto& c : g_calls) n += c.load();
  return n;
}

TEST(EngineDevice, KeepsTheDriversTableWithLaterPairsWinning) {
  // INDEX_DrvStartDoc appears twice with different functions, and the lookup below must give the
  // second. The null entry and the one at INDEX_LAST must be passed over without making the
  // creation fail.
  std::vector<DRVFN> fns = {Fn<INDEX_DrvBitBlt>(),
                            DRVFN{INDEX_DrvTextOut, nullptr},                    // skipped
                            DRVFN{INDEX_LAST, reinterpret_cast<PFN>(&Counted<0>)},  // out of range
                            DRVFN{INDEX_DrvStartDoc, reinterpret_cast<PFN>(&Counted<1>)},
                            Fn<INDEX_DrvStartDoc>()};
  // The structure only points at the vector's storage, so fns must stay as it is until the device
  // has been created.
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT4, static_cast<ULONG>(fns.size()), fns.data()};
  HDEV hdev = CreateEngineDevice(&ded);
  ASSERT_NE(hdev, nullptr);
  fns.clear();  // the device keeps its own copy
  EXPECT_EQ(EngineDeviceFunction(hdev, INDEX_DrvBitBlt), reinterpret_cast<PFN>(&Counted<INDEX_DrvBitBlt>));
  EXPECT_EQ(EngineDeviceFunction(hdev, INDEX_DrvStartDoc), reinterpret_cast<PFN>(&Counted<INDEX_DrvStartDoc>));
  EXPECT_EQ(EngineDeviceFunction(hdev, INDEX_DrvTextOut), nullptr);
  // INDEX_LAST is one past the highest valid index, so a lookup there must not read beyond the
  // table.
  EXPECT_EQ(EngineDeviceFunction(hdev, INDEX_LAST), nullptr);

  int pdev = 0;
  // The address of a local serves only as a recognisable value to be handed back. Nothing here
  // reads through it.
  EXPECT_TRUE(SetEngineDevicePdev(hdev, reinterpret_cast<DHPDEV>(&pdev)));
  EXPECT_EQ(EngineDevicePdev(hdev), reinterpret_cast<DHPDEV>(&pdev));
  EXPECT_TRUE(DeleteEngineDevice(hdev));
  SetLastError(0);
  // The handle is dead after the first deletion: deleting it again reports an invalid handle, and
  // a lookup through it finds no function.
  EXPECT_FALSE(DeleteEngineDevice(hdev));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(EngineDeviceFunction(hdev, INDEX_DrvBitBlt), nullptr);

  // A count of 3 without a table is refused before any entry could be read.
  DRVENABLEDATA bad{DDI_DRIVER_VERSION_NT4, 3, nullptr};
  EXPECT_EQ(CreateEngineDevice(&bad), nullptr);
  EXPECT_EQ(CreateEngineDevice(nullptr), nullptr);
}

// The surface must carry the driver's own pdev value, the device handle, the size and the format,
// and must pass a drawing function on only when its hook bit was given at association.
TEST(EngineSurface, DeviceSurfaceTakesTheDevicesPdevAndHonoursTheHookMask) {
  int pdev = 0;
  TestDevice dev(CountingDriver(), reinterpret_cast<DHPDEV>(&pdev), SIZEL{4960, 7016}, BMF_24BPP,
                 HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                     HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | 0x80000000u);
  SURFOBJ* so = dev.surface();
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->hsurf, dev.hsurf());
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&pdev));
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(&pdev));
  EXPECT_EQ(so->hdev, dev.hdev());
  EXPECT_EQ(so->sizlBitmap.cx, 4960);
  EXPECT_EQ(so->sizlBitmap.cy, 7016);
  EXPECT_EQ(so->iBitmapFormat, BMF_24BPP);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->pvBits, nullptr);
  // The seven hooks of the PostScript cores make 0x4EB; bits outside the hook set are dropped.
  EXPECT_EQ(EngineSurfaceHooks(dev.hsurf()), 0x4EBu);
  // The handle must fit in 32 bits even where pointers are wider, and values below 32 are not used
  // for handles.
  const uintptr_t value = reinterpret_cast<uintptr_t>(dev.hsurf());
  EXPECT_GE(value, 32u);
  EXPECT_LE(value, 0xFFFFFFFFu);

  // A function reaches the driver when the table has it and its hook bit is set. DrvPaint and
  // DrvLineTo are in the table but not hooked, so they give null. DrvStartPage and DrvRealizeBrush
  // are given without a hook bit in the mask, and DrvEscape is null because the driver lacks it.
  struct Case {
    ULONG index;
    bool toDriver;
  } cases[] = {
      {INDEX_DrvBitBlt, true},     {INDEX_DrvStretchBlt, true},      {INDEX_DrvTextOut, true},
      {INDEX_DrvStrokePath, true}, {INDEX_DrvFillPath, true},        {INDEX_DrvStrokeAndFillPath, true},
      {INDEX_DrvCopyBits, true},   {INDEX_DrvPaint, false},          {INDEX_DrvLineTo, false},
      {INDEX_DrvStartPage, true},  {INDEX_DrvRealizeBrush, true},    {INDEX_DrvEscape, false},
  };
  for (const Case& c : cases) {
    PFN fn = EngineSurfaceFunction(so, c.index);
    if (c.toDriver)
      EXPECT_EQ(fn, EngineDeviceFunction(dev.hdev(), c.index)) << "index " << c.index;
    else
      EXPECT_EQ(fn, nullptr) << "index " << c.index;
  }
  // The same answer is not given for a copy of the surface object that the engine did not make.
  SURFOBJ copy = *so;
  // The copy has the same handles in its fields, so the fields alone must not be enough to reach
  // the driver.
  EXPECT_EQ(EngineSurfaceFunction(&copy, INDEX_DrvBitBlt), nullptr);
}

TEST(EngineSurface, AssociationAndDeletionCheckTheirHandles) {
  HSURF hsurf = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_1BPP);
  ASSERT_NE(hsurf, nullptr);
  SetLastError(0);
  // The device handle is a made-up value that no creation returned, so the association must fail
  // although the surface is valid.
  EXPECT_FALSE(EngAssociateSurface(hsurf, reinterpret_cast<HDEV>(static_cast<uintptr_t>(0x1234)), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A palette handle is not a surface, and deleting a surface twice fails the second time.
  HPALETTE hpal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_NE(hpal, nullptr);
  // Handles are checked for their kind as well as their existence. The palette survives the wrong
  // call, as its proper deletion next shows.
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(hpal)));
  EXPECT_TRUE(EngDeletePalette(hpal));
  EXPECT_TRUE(EngDeleteSurface(hsurf));
  EXPECT_FALSE(EngDeleteSurface(hsurf));
  EXPECT_EQ(EngineSurfaceObject(hsurf), nullptr);

  // BMF_JPEG is a defined format, but not one a device surface can have, so it is refused just
  // like 0 and 99.
  for (ULONG format : {0u, BMF_JPEG, 99u}) {
    SetLastError(0);
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, format), nullptr) << format;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(EngineSurface, ErasingADeviceSurfaceSucceedsWithoutTheDriver) {
  TestDevice dev(CountingDriver());
  // The difference from this sum shows that erasing reports success without calling any driver
  // function.
  const int before = TotalCalls();
  RECTL r{0, 0, 50, 50};
  EXPECT_TRUE(EngEraseSurface(dev.surface(), &r, 0xFFFFFFFFu));
  EXPECT_EQ(TotalCalls(), before);
  EXPECT_FALSE(EngEraseSurface(dev.surface(), nullptr, 0));
}

// The pixel at (x, y) of a bitmap, read independently of the engine.
ULONG PixelAt(BitmapSurface& bmp, LONG x, LONG y) {
  const BYTE* row = bmp.Row(y);
  switch (bmp.get()->iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 9 is in byte 1 and is shifted down by 6.
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1u;
    // Two pixels share a byte, the even x in the high half and the odd x in the low half.
    case BMF_4BPP: return (x % 2) ? (row[x / 2] & 0x0Fu) : (row[x / 2] >> 4);
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return row[2 * x] | (row[2 * x + 1] << 8);
    // The lowest byte comes first, so 0x123456 is stored as 56 34 12. The 16 and 32 bit formats
    // are read in the same order.
    case BMF_24BPP: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    // The top byte is widened to ULONG first, because shifting an int of 0x80 or more by 24 would
    // reach the sign bit.
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (static_cast<ULONG>(row[4 * x + 3]) << 24);
  }
}

TEST(EngineSurface, ErasingABitmapFillsTheRectangleWithinTheBitmap) {
  // A colour is cut to the bits of the format: 0x1B becomes 0xB at 4 bits, 0x1A5 becomes 0xA5 at 8
  // bits, and all ones become 1 at a single bit.
  struct Case {
    ULONG format;
    bool topDown;
    ULONG color;
    ULONG expect;  // the colour as the format stores it
  } cases[] = {
      {BMF_1BPP, true, 1, 1},          {BMF_1BPP, false, 0xFFFFFFFFu, 1}, {BMF_4BPP, true, 0x1Bu, 0xBu},
      {BMF_8BPP, false, 0x1A5u, 0xA5u}, {BMF_16BPP, true, 0x7C1Fu, 0x7C1Fu}, {BMF_24BPP, false, 0x123456u, 0x123456u},
      {BMF_32BPP, true, 0x80FF4020u, 0x80FF4020u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << (c.topDown ? " top-down" : " bottom-up"));
    // A width of 13 ends a row in the middle of a byte at 1 and 4 bits per pixel, and the fill
    // ends at x = 11, also within a byte. Neighbouring pixels in a shared byte must survive.
    BitmapSurface bmp(13, 7, c.format, c.topDown);
    RECTL r{-3, 2, 11, 99};  // reaches outside the bitmap on the left and at the bottom
    ASSERT_TRUE(EngEraseSurface(bmp.get(), &r, c.color));
    for (LONG y = 0; y < 7; ++y)
      for (LONG x = 0; x < 13; ++x) {
        // Cut to the bitmap, the rectangle is 0..11 by 2..7, so only the right and top limits need
        // a test. Pixels outside it must still be 0, as they were before the fill.
        const bool inside = x < 11 && y >= 2;
        ASSERT_EQ(PixelAt(bmp, x, y), inside ? c.expect : 0u) << "pixel " << x << "," << y;
      }
  }
  BitmapSurface rle(8, 8, BMF_8BPP);
  // The format is changed after creation, so the object is otherwise an ordinary bitmap and the
  // refusal comes from the run-length format alone.
  rle.get()->iBitmapFormat = BMF_8RLE;
  RECTL r{0, 0, 8, 8};
  EXPECT_FALSE(EngEraseSurface(rle.get(), &r, 1));
}

TEST(EnginePalette, CreationChecksTheModeAndItsData) {
  ULONG colors[2] = {0x000000u, 0xFFFFFFu};
  // An indexed palette needs both a count and colours. Bit field masks must all be non-zero and
  // must not share bits: 0xFF00 and 0x0FF0 have 0x0F00 in common.
  struct Case {
    ULONG mode;
    ULONG count;
    ULONG* colors;
    FLONG r, g, b;
    bool ok;
  } cases[] = {
      {PAL_RGB, 0, nullptr, 0, 0, 0, true},
      {PAL_BGR, 0, nullptr, 0, 0, 0, true},
      {PAL_INDEXED, 2, colors, 0, 0, 0, true},
      {PAL_INDEXED, 0, colors, 0, 0, 0, false},
      {PAL_INDEXED, 2, nullptr, 0, 0, 0, false},
      {PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F, true},
      {PAL_BITFIELDS, 0, nullptr, 0x7C00, 0, 0x001F, false},
      {PAL_BITFIELDS, 0, nullptr, 0xFF00, 0x0FF0, 0x000F, false},  // overlapping masks
      {0x40, 0, nullptr, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HPALETTE h = EngCreatePalette(c.mode, c.count, c.colors, c.r, c.g, c.b);
    EXPECT_EQ(h != nullptr, c.ok) << "mode " << c.mode;
    if (h) {
      EXPECT_TRUE(EngDeletePalette(h));
      // A deleted palette's handle must not be accepted a second time.
      EXPECT_FALSE(EngDeletePalette(h));
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
}

TEST(EngineSemaphore, IsReentrantAndExcludesOtherThreadsUntilFullyReleased) {
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_NE(sem, nullptr);
  EngAcquireSemaphore(sem);
  EngAcquireSemaphore(sem);  // the holder may acquire again

  // 1 means that the other thread has tried its foreign release and is about to acquire, 2 that it
  // got the semaphore.
  std::atomic<int> stage{0};
  std::thread other([&] {
    EngReleaseSemaphore(sem);  // not the holder: changes nothing
    stage = 1;
    EngAcquireSemaphore(sem);
    stage = 2;
    EngReleaseSemaphore(sem);
  });
  while (stage.load() == 0) std::this_thread::yield();
  // The pause gives the other thread time to get through if the semaphore were wrongly free. A
  // slow machine cannot make the check fail, since a late thread also leaves stage at 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stage.load(), 1);
  EngReleaseSemaphore(sem);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stage.load(), 1) << "one release of two must keep the semaphore";
  // The second release matches the second acquire, and only now can the other thread go on.
  // Without it the join below would wait forever.
  EngReleaseSemaphore(sem);
  other.join();
  EXPECT_EQ(stage.load(), 2);

  // The other thread has been joined by now, so nobody holds the semaphore or waits for it when it
  // is deleted.
  EngDeleteSemaphore(sem);
  EngAcquireSemaphore(sem);  // a deleted semaphore is ignored, not a crash or a hang
  EngReleaseSemaphore(sem);
}

}  // namespace
