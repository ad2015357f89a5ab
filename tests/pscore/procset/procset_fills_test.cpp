// The resources of the fills under Ghostscript, each one alone: the utilities (3), the pattern
// procedures (4) and the hatch procedures (8) open with their header line, close their resource,
// define their names and leave the stacks as they found them.
#include <string>
#include <vector>

#include "tests/pscore/fixtures/procset_fixture.h"

namespace velq::pscore::test {
namespace {

TEST_F(ProcsetTest, FillResourcesRunAloneAndDefineTheirNames) {
  const struct {
    int id;
    const char* header;
    std::vector<std::string> names;
  } cases[] = {
      {PSRES_UTILITIES, "%%BeginResource: file QVZ_WinNT_Utils 2.0 0\n", {"_qsnap", "_qcol", "_qgrey", "_qsetpat"}},
      {PSRES_PATTERNS, "%%BeginResource: file QVZ_WinNT_Pattern 2.0 0\n", {"prf", "pbf", "_i", "_s", "_q2g"}},
      {PSRES_HATCH, "%%BeginResource: procset WinNT_Hatch_Patterns\n", {"htxh", "htxv", "htxbd", "htxfd"}},
  };
  for (const auto& c : cases) {
    const std::string text = CoreResource(c.id);
    EXPECT_EQ(text.compare(0, std::string(c.header).size(), c.header), 0) << c.id;
    EXPECT_EQ(text.substr(text.size() - 14), "%%EndResource\n") << c.id;
    std::string job = "countdictstack\n" + text + "countdictstack exch sub =\n";
    for (const std::string& n : c.names) job += "/" + n + " where {pop true} {false} ifelse =\n";
    job += "count =\n";
    auto run = RunForOutput(job);
    ASSERT_TRUE(run.ok()) << run.Transcript();
    std::vector<std::string> want = {"0"};
    want.insert(want.end(), c.names.size(), "true");
    want.push_back("0");
    EXPECT_EQ(Words(run.out), want) << c.id;
  }
}

// The pattern procedures under the main procset: a grey job paints an image pattern in grey and
// a one-bit pattern with its two colours; the stacks are left clean.
TEST_F(ProcsetTest, PatternProceduresPaintThroughTheProcsetColours) {
  const std::string body = "0 select_cspace\n" + CoreResource(PSRES_UTILITIES) + CoreResource(PSRES_PATTERNS) +
                           "<< /PageSize [100 100] >> setpagedevice\n"
                           "0 0 50 50 [0 0 0 false] [1 1 1 false] 2 1 false <80> prf\n"
                           "<FF0000FF0000>{colspABC setcolorspace\n<</ImageType 1 /Width 2 /Height 1 "
                           "/BitsPerComponent 8\n/Interpolate false /ImageMatrix _i /DataSource _s "
                           "/Decode [0 1 0 1 0 1]>> image}bind\n50 50 100 100 2 1 false false pbf\n"
                           "currentcolorspace 0 get = count = showpage\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"DeviceGray", "0"})) << "the colour is the one before the fills";
  auto r = velq::test::RenderPostScript(ProcsetJob(body), 72, true);
  ASSERT_TRUE(r.run.ok()) << r.run.Transcript();
  ASSERT_EQ(r.pages.size(), 1u);
  const auto& page = r.pages[0];
  // Device pixel x of the one-bit pattern: a set bit (white) at even x, black at odd x.
  EXPECT_GT(page.Grey(10, 80), 192);
  EXPECT_LT(page.Grey(11, 80), 64);
  // Red in a grey job is the grey of red (74 / 256).
  EXPECT_NEAR(page.Channel(70, 20, 0), 74, 12);
  EXPECT_EQ(page.Channel(70, 20, 0), page.Channel(70, 20, 1));
}

}  // namespace
}  // namespace velq::pscore::test
