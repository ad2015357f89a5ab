// Text through the real core module, rendered by Ghostscript and judged against FreeType's
// bitmaps of the same glyphs.
#include <gtest/gtest.h>

#include <string>

#include "tests/pscore/text/text_fixture.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::Raster;
using velq::test::StringObjectBuilder;

TEST_F(TextJobTest, DejaVuSansAtSeveralSizesMatchesFreeType) {
  for (double points : {9.0, 10.0, 24.0}) {
    SCOPED_TRACE(points);
    FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(points)));
    StringObjectBuilder text = LaidOut(font, points < 20 ? u"Quick fox" : u"Wag", POINTL{40, 300}, true);
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
    std::vector<Raster> pages = Render(job.stream);
    ASSERT_EQ(pages.size(), 1u);
    const Ink expected = ReferenceInk(text.get(), pages[0].width, pages[0].height);
    ASSERT_GT(expected.Count(), 100);
    EXPECT_GE(InkMatch(InkOf(pages[0]), expected), 0.9);
  }
}

}  // namespace
}  // namespace velq::pscore::test
