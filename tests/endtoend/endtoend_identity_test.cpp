// Identity through the printer interface DLL and the print command: a job whose only finishing is
// reverse order renders the plain job's pages reversed, and a job forced through the journal with
// plain settings renders the plain job's pages, pixel for pixel, with the plain job's PJL and DSC
// lines.
#include <sstream>

#include "tests/endtoend/endtoend_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace velq::test;
using velq::print::SecondPass;

constexpr int kPages = 3;
constexpr int kDpi = 36;

std::vector<Raster> RenderAt(const std::string& stream) {
  const RenderResult r = RenderPostScript(stream, kDpi, true);
  EXPECT_TRUE(r.run.ok()) << r.run.Transcript();
  return r.pages;
}

// The PJL lines and the DSC comments of a stream that say what the job is (its header, its pages
// and its trailer), without the resources, which travel under names of their own.
std::vector<std::string> JobLines(const std::string& stream) {
  std::vector<std::string> out;
  std::istringstream in(stream);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t pjl = line.find("@PJL");
    if (pjl != std::string::npos && (pjl == 0 || line[0] == '\x1b')) out.push_back(line.substr(pjl));
    for (const char* dsc : {"%!PS-Adobe", "%%BoundingBox", "%%Title", "%%Pages", "%%Page:", "%%Trailer", "%%EOF",
                            "%%Orientation", "%%DocumentMedia"})
      if (line.rfind(dsc, 0) == 0) out.push_back(line);
  }
  return out;
}

TEST_F(EndToEndTest, ReverseOrderAndAForcedJobRenderThePlainJobsPixels) {
  const TestAppResult plain = Print(Devmode({}), kPages, "plain.ps");
  ASSERT_GT(plain.ended, 0) << plain.endError;
  ASSERT_EQ(plain.pass.pass, SecondPass::Direct) << "a plain job prints directly";
  const std::string plainStream = ReadFileBytes(*scratch_ / "plain.ps");
  const std::vector<Raster> want = RenderAt(plainStream);
  ASSERT_EQ(want.size(), static_cast<size_t>(kPages));

  const struct {
    const char* what;
    std::vector<velq::print::Assignment> options;
    bool reversed;
  } cases[] = {
      {"reverse order only", {{"PrintOrder", "1"}}, true},
      {"forced through the journal by character substitution", {{"fEnableCharSubst", "1"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.reversed ? "reversed.ps" : "forced.ps";
    const TestAppResult r = Print(Devmode(c.options), kPages, name);
    ASSERT_GT(r.ended, 0) << r.endError;
    ASSERT_EQ(r.pass.pass, SecondPass::Done) << static_cast<int>(r.pass.pass);
    const std::string stream = ReadFileBytes(*scratch_ / name);
    const std::vector<Raster> got = RenderAt(stream);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i] == want[c.reversed ? want.size() - 1 - i : i]) << "sheet " << i + 1;
    if (!c.reversed) {
      EXPECT_EQ(JobLines(stream), JobLines(plainStream));
    }
  }
}

// The print command's own pages: the benchmark page of 500 stroked and filled paths, the benchmark
// text page and the photo image page.
TEST_F(EndToEndTest, ThePrintCommandsReversedAndForcedJobsRenderItsPlainJobsPixels) {
  const struct {
    const char* what;
    std::vector<std::string> set;
    const char* says;
  } cases[] = {
      {"plain", {}, "printed job"},
      {"reverse order only", {"--set", "PrintOrder=1"}, "the journal player printed it as job"},
      {"forced", {"--set", "fEnableCharSubst=1"}, "the journal player printed it as job"},
  };
  for (const char* content : {"vector", "text", "image"}) {
    SCOPED_TRACE(content);
    std::vector<Raster> want;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string output = *scratch_ / (std::string(content) + "-" + std::string(c.what).substr(0, 7) + ".ps");
      std::vector<std::string> args = {"--driver-dir", VELQ_DRIVER_DIR_A, "--printer", "Print command", "--content",
                                       content, "--pages", "1", "--output", output};
      args.insert(args.end(), c.set.begin(), c.set.end());
      const ProgramResult run = RunProgram(VELQ_BINARY_DIR "/bin/velq-print", args, scratch_->path());
      ASSERT_EQ(run.code, 0) << run.out << run.err;
      EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
      const std::vector<Raster> got = RenderAt(ReadFileBytes(output));
      ASSERT_EQ(got.size(), 1u);
      if (want.empty())
        want = got;
      else
        EXPECT_TRUE(got[0] == want[0]);
    }
  }
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
