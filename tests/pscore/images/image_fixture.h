// Images through the real core module on the small paper (1 x 1 inch at 600 dpi): generated
// source bitmaps, the blit slots, a model record whose compression choice a test sets, and
// Ghostscript as the judge.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/psl2data.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"
#include "tests/pscore/fixtures/draw_fixture.h"
#include "tests/support/ddi_builders.h"
#include "tests/support/ghostscript.h"

namespace velq::pscore::test {

// The blit slots of a core's table.
struct BlitSlots {
  using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                            POINTL*, ROP4);
  using StretchFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                             RECTL*, POINTL*, ULONG);
  using CopyFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
  explicit BlitSlots(const COREFUNCTABLE* t)
      : bitBlt(reinterpret_cast<BitBltFn>(t->apfnSlots[CORE_SLOT_BITBLT])),
        stretch(reinterpret_cast<StretchFn>(t->apfnSlots[CORE_SLOT_STRETCHBLT])),
        copy(reinterpret_cast<CopyFn>(t->apfnSlots[CORE_SLOT_COPYBITS])) {}
  BitBltFn bitBlt;
  StretchFn stretch;
  CopyFn copy;
  BOOL Stretch(SURFOBJ* dst, SURFOBJ* src, XLATEOBJ* x, RECTL d, RECTL s, CLIPOBJ* pco = nullptr) const {
    return stretch(dst, src, nullptr, pco, x, nullptr, nullptr, &d, &s, nullptr, 3);
  }
};

struct ImageCanvas {
  DrawSlots draw;
  BlitSlots blit;
  SURFOBJ* so;
};
using ImageDrawing = std::function<void(ImageCanvas&)>;

// Settings of one job beside the small paper.
struct ImageJobOptions {
  INT compression = COMPRESS_NONE;  // the model's choice for every image
  INT protocol = 0;                 // fOutputProtocol
  INT dsc = 1;                      // fDSC
  bool colour = true;
};

class ImageJobTest : public DocumentJobTest {
 protected:
  JobResult Job(const ImageDrawing& draw, const ImageJobOptions& o);
  // The pages rendered at 600 dpi; the binary protocol's quoting is undone first, as the
  // printer's channel does.
  std::vector<velq::test::Raster> Render(const JobResult& job, bool colour, bool quoted = false);
  velq::test::Raster Page(const ImageDrawing& draw, const ImageJobOptions& o);
};

// Undoes the binary protocol's quoting (0x01 then the byte XOR 0x40).
std::string UnquoteProtocol(const std::string& stream);

}  // namespace velq::pscore::test
