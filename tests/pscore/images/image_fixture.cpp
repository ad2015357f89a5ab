/*
 * Runs a drawing callback as one print job on the small paper and turns the resulting stream back
 * into page rasters. Page drives this: Job builds the settings and the drawing step and runs them,
 * then Render strips the quoting if asked, passes the stream to Ghostscript and checks its output
 * for errors. The model records that fix the compression are built once per method and shared by
 * later jobs.
 */
#include "tests/pscore/images/image_fixture.h"

#include <map>

#include "platform/base/devmode.h"
#include "pscore/pdev/pdev.h"
#include "tests/support/small_paper.h"

namespace velq::pscore::test {
namespace {

// A copy of the small-paper model whose every image gets the one compression method.
struct CompressionModel {
  // Once filled, md points to psl2, psl2 to list and list to record, all inside this object, so a
  // copied or moved instance would still point into the old one.
  MODELDATA md{};
  PSL2DATA psl2{};
  COMPRESSIONRECORD record{};
  COMPRESSIONLIST list{};
};

// The map owns each record for the rest of the process, so the returned pointer stays valid after
// the job ends.
const MODELDATA* ModelWithCompression(INT method) {
  static std::map<INT, std::unique_ptr<CompressionModel>> models;
  auto& slot = models[method];
  if (slot == nullptr) {
    auto m = std::make_unique<CompressionModel>();
    m->md = *velq::test::SmallPaperModel();
    if (m->md.lpPSL2Data != nullptr) m->psl2 = *m->md.lpPSL2Data;
    m->record.iBitsPerPixel = 0;
    for (COMPRESSIONCHOICE& c : m->record.aChoices) c = COMPRESSIONCHOICE{0, method, 0, nullptr};
    m->list = COMPRESSIONLIST{1, &m->record};
    m->psl2.vrBitmapCompression = 0;
    m->psl2.iBitmapCompressionCount = 1;
    m->psl2.lpBitmapCompressionList = &m->list;
    m->md.lpPSL2Data = &m->psl2;
    slot = std::move(m);
  }
  return &slot->md;
}

}  // namespace

std::string UnquoteProtocol(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // 0x01 0x44 becomes 0x04. A 0x01 that ends the string has no partner and is copied as it
    // stands.
    if (s[i] == '\x01' && i + 1 < s.size()) {
      out.push_back(static_cast<char>(s[++i] ^ 0x40));
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

JobResult ImageJobTest::Job(const ImageDrawing& draw, const ImageJobOptions& o) {
  JobSpec spec;
  spec.modelData = ModelWithCompression(o.compression);
  spec.settings = [o](_CDEVMODE* dm) {
    velq::test::SetSmallPaper(dm);
    SetField(dm, "fBitmapSmoothing", 0);
    SetField(dm, "fOutputProtocol", o.protocol);
    SetField(dm, "fDSC", o.dsc);
    if (o.colour) {
      SetField(dm, "iColourModel", 1);
      dm->dm.dmColor = DMCOLOR_COLOR;
      dm->dm.dmFields |= DM_COLOR;
    }
  };
  // draw is captured by reference, which holds because Run finishes before Job returns.
  spec.draw = [&draw, o](int, PDEVHEADER* header) {
    // The model's range keeps fDSC at 0 or 1: DSC level 2 is set on the PDEV's job copy for the
    // drawing only, so that the page's frame stays the one it began with.
    _CDEVMODE* job = JobCopy(PdevOf(header));
    // Read before the override so that the last step of this lambda can put the job's own value
    // back.
    const INT dsc = GetField(job, "fDSC");
    if (o.dsc >= 2) SetField(job, "fDSC", o.dsc);
    // The engine hands the blits it composes back through the core's DrvCopyBits.
    const COREFUNCTABLE* t = Modules().table;
    std::vector<DRVFN> fns = {{INDEX_DrvRealizeBrush, t->apfnSlots[CORE_SLOT_REALIZEBRUSH]},
                              {INDEX_DrvCopyBits, t->apfnSlots[CORE_SLOT_COPYBITS]}};
    auto device = std::make_unique<velq::test::TestDevice>(fns, reinterpret_cast<DHPDEV>(header),
                                                           SIZEL{velq::test::kSmallPaperPixels, velq::test::kSmallPaperPixels});
    ImageCanvas canvas{DrawSlots(Modules().table), BlitSlots(Modules().table), device->surface()};
    draw(canvas);
    SetField(job, "fDSC", dsc);
  };
  return Run(spec);
}

std::vector<velq::test::Raster> ImageJobTest::Render(const JobResult& job, bool colour, bool quoted) {
  const std::string stream = quoted ? UnquoteProtocol(job.stream) : job.stream;
  velq::test::RenderResult r = velq::test::RenderPostScript(stream, velq::test::kSmallPaperDpi, colour, GsArgs());
  // These checks are non-fatal, so whatever pages were rendered are still returned.
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  EXPECT_EQ(r.run.err.find("Error"), std::string::npos) << r.run.Transcript();
  EXPECT_EQ(r.run.out.find("Error"), std::string::npos) << r.run.Transcript();
  return r.pages;
}

velq::test::Raster ImageJobTest::Page(const ImageDrawing& draw, const ImageJobOptions& o) {
  JobResult job = Job(draw, o);
  std::vector<velq::test::Raster> pages = Render(job, o.colour, o.protocol > 1);
  if (pages.size() != 1) {
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and an empty raster handed back; the tests check its width before reading pixels.
    ADD_FAILURE() << "pages: " << pages.size();
    return velq::test::Raster{};
  }
  return pages[0];
}

}  // namespace velq::pscore::test
