// A language library's PostScript resources under Ghostscript, one test program per family (the
// library's path in VELQ_LANGRES_LIBRARY): the error handler (6), set up as the document setup
// calls it, prints its error page when a PostScript error is raised; the header test page (20)
// draws its frame and line on the current page and leaves the job's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pscore/fixtures/procset_fixture.h"

#ifndef VELQ_LANGRES_LIBRARY
#error "VELQ_LANGRES_LIBRARY names the library under test"
#endif

namespace velq::pscore::test {
namespace {

using velq::test::ExtractText;
using velq::test::RenderPostScript;

HMODULE Library() {
  static HMODULE module = [] {
    std::u16string path = Wide(VELQ_LANGRES_LIBRARY);
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return module;
}

class LangResPages : public ProcsetTest {
 protected:
  void SetUp() override {
    ProcsetTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NE(Library(), nullptr);
  }

  // The prolog and setup as the document start writes them: procset, re-encoding, error handler,
  // the procset's end, the setup that runs ErrHandler (when asked) and names the job.
  static std::string Prolog(bool errHandler, const std::string& jobName = "Quarterly report") {
    return "%!PS-Adobe-3.0\n" + CoreResource(PSRES_PROCSET) + CoreResource(PSRES_REENCODE) +
           PsResourceText(Library(), 6) + "end\n%%EndResource\n%%EndProlog\n%%BeginSetup\n" +
           "QVZ_PS_97 begin\nuserdict begin\n" + (errHandler ? "/ErrHandler where {pop ErrHandler} if\n" : "") +
           "statusdict begin statusdict /jobname (" + jobName + ") put end\n%%EndSetup\n";
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // txtwrite ends its lines in CR LF
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) lines.push_back(line.substr(start));
  }
  return lines;
}

// The first line that starts with the label, or "".
std::string LineStarting(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& l : lines)
    if (l.compare(0, label.size(), label) == 0) return l;
  return "";
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(LangResPages, ErrorPageNamesTheError) {
  struct Case {
    const char* code;
    const char* name;
    const char* description;
    const char* object;
  } cases[] = {
      {"(Marker42) nosuchname", "undefined", "A name has been used that is not defined in any dictionary.",
       "nosuchname"},
      {"(Marker42) (abc) 1 add", "typecheck", "Operand type is invalid for operator.", "add"},
      {"(Marker42) [1 2] 5 get", "rangecheck", "Value is outside range acceptable to operator.", "get"},
      {"clear pop", "stackunderflow", "An attempt was made to remove an item from empty operand stack.", "pop"},
      {"(Marker42) end end end end end", "dictstackunderflow",
       "An \"end\" was executed without a matching \"begin\".", "end"},
      {"(Marker42) 1 0 div", "undefinedresult", "Result of computation is undefined.", "div"},
  };
  for (const Case& c : cases) {
    std::string job = Prolog(true) + "/Helvetica findfont 20 scalefont setfont 72 400 moveto (Half a page) show\n" +
                      c.code + "\nshowpage\n";
    auto text = ExtractText(job);
    EXPECT_FALSE(text.timedOut) << c.code;
    auto lines = Lines(text.out);
    EXPECT_EQ(LineStarting(lines, "PostScript Error"), "PostScript Error") << c.code << "\n" << text.out;
    EXPECT_TRUE(HasLine(lines, "There has been an error in the PostScript for this print job.")) << c.code;
    EXPECT_EQ(LineStarting(lines, "Job Name:"), "Job Name: Quarterly report") << c.code;
    EXPECT_TRUE(HasLine(lines, "Details of the error are as given below.")) << c.code;
    EXPECT_TRUE(HasLine(lines, "You should report this error to your administrator or system provider.")) << c.code;
    std::string object = LineStarting(lines, "Object in Error:");
    EXPECT_NE(object.find(c.object), std::string::npos) << c.code << ": " << object;
    std::string error = LineStarting(lines, "Error:");
    EXPECT_NE(error.find(c.name), std::string::npos) << c.code << ": " << error;
    std::string description = LineStarting(lines, "Error Description:");
    EXPECT_NE(description.find(c.description), std::string::npos) << c.code << ": " << description;
    EXPECT_NE(LineStarting(lines, "Operand Stack").find("Execution Stack"), std::string::npos) << c.code;
    EXPECT_TRUE(HasLine(lines, "Dictionary Stack")) << c.code;
    EXPECT_TRUE(HasLine(lines, "Sample Element")) << c.code;
    EXPECT_TRUE(HasLine(lines, "Latest")) << c.code;
    if (std::string(c.code).find("Marker42") != std::string::npos) {
      EXPECT_TRUE(HasLine(lines, "Marker42")) << c.code << ": the operand stack is listed";
    }
  }
}

// The operand stack's column lists 32 elements, newest first, and then "... more"; a stack of
// 32 or fewer ends without it. (The execution stack, at the same height in its own column, is
// cut on every error page: the operand column adds one "... more" to it.)
TEST_F(LangResPages, ErrorPageCutsALongStackAfter32Elements) {
  auto marker = [](int i) { return "Op" + std::to_string(100 + i) + "Mark"; };
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  size_t base = 0;
  for (int depth : {20, 32, 40}) {
    std::string push;
    for (int i = 1; i <= depth; ++i) push += "(" + marker(i) + ") ";
    auto text = ExtractText(Prolog(true) + push + "\nnosuchname\n");
    SCOPED_TRACE("depth " + std::to_string(depth));
    ASSERT_TRUE(HasLine(Lines(text.out), "PostScript Error")) << text.out;
    if (depth == 20) base = count(text.out, "... more");
    EXPECT_EQ(count(text.out, "... more"), base + (depth > 32 ? 1 : 0)) << text.out;
    for (int i = 1; i <= depth; ++i) EXPECT_EQ(count(text.out, marker(i)), i > depth - 32 ? 1u : 0u) << marker(i);
  }
}

// One page, whatever happened to the graphics state before the error; and none without the
// handler, whose page it is.
TEST_F(LangResPages, ErrorPageIsOnePageInAFreshGraphicsState) {
  struct Case {
    bool handler;
    const char* before;
    size_t pages;
  } cases[] = {
      {true, "", 1},
      {true, "0.01 0.01 scale 45 rotate 0 0 1 1 rectclip 1 setgray", 1},
      {true, "<< /PageSize [842 595] >> setpagedevice", 1},
      {true, "ErrHandler", 1},  // installed twice
      {false, "", 0},
  };
  for (const Case& c : cases) {
    std::string job = Prolog(c.handler) + c.before + "\nnosuchname\nshowpage\n";
    auto text = ExtractText(job);
    EXPECT_EQ(HasLine(Lines(text.out), "PostScript Error"), c.handler) << c.before << "\n" << text.out;
    if (c.handler) {
      EXPECT_TRUE(HasLine(Lines(text.out), "A name has been used that is not defined in any dictionary.")) << c.before;
    }
    auto render = RenderPostScript(job, 10);
    EXPECT_EQ(render.pages.size(), c.pages) << c.before << render.run.Transcript();
  }
}

TEST_F(LangResPages, ErrorPageWithoutAJobName) {
  auto text = ExtractText(Prolog(true, "") + "nosuchname\n");
  EXPECT_EQ(LineStarting(Lines(text.out), "Job Name:"), "Job Name: (unknown)") << text.out;
}

// The error page as drawn: on a 400 x 500 point page the units are 50 points; a black frame from
// 0.5, a grey one from 0.6, the white text area from 0.75 and the title bar from 8.3 to 9.3.
TEST_F(LangResPages, ErrorPageDrawsItsFrames) {
  std::string job = Prolog(true) + "<< /PageSize [400 500] >> setpagedevice nosuchname\n";
  auto render = RenderPostScript(job, 72);
  ASSERT_EQ(render.pages.size(), 1u) << render.run.Transcript();
  const auto& r = render.pages[0];
  auto grey = [&](double xUnits, double yUnits) {
    return r.Grey(static_cast<int>(xUnits * 50), 500 - 1 - static_cast<int>(yUnits * 50));
  };
  EXPECT_EQ(grey(0.2, 5), 255) << "outside the frame";
  EXPECT_LT(grey(0.55, 5), 40) << "black frame";
  EXPECT_NEAR(grey(0.68, 5), 128, 30) << "grey frame";
  EXPECT_EQ(grey(7.2, 1), 255) << "text area";
  EXPECT_NEAR(grey(4, 8.2), 128, 30) << "grey between the text area and the title bar";
  EXPECT_LT(grey(4, 8.32), 40) << "title bar";
  EXPECT_LT(grey(0.72, 9), 40) << "title bar";
}

// The header test page after the procset, drawn while the page setup's matrix is in force: the
// frames, the line centred at height 5 and 2.5 units narrower than the page, and the job's state
// (stacks, matrix, colour) as it was.
TEST_F(LangResPages, HeaderTestPageDrawsItsLineAndKeepsTheState) {
  std::string header = PsResourceText(Library(), 20);
  std::string setup = "<< /PageSize [400 500] >> setpagedevice\n"
                      "5 100 0 0 0 0 0 400 500 400 500 set_sm 72 600 div dup scale snpx 0.3 setgray\n";
  std::string state = "count = countdictstack = currentgray = matrix currentmatrix ==\n";
  auto before = RunForOutput(ProcsetJob(setup + state));
  auto after = RunForOutput(ProcsetJob(setup + header + state));
  ASSERT_TRUE(before.ok() && after.ok()) << before.Transcript() << after.Transcript();
  EXPECT_EQ(after.out, before.out);

  std::string job = ProcsetJob(setup + header + "showpage\n");
  auto text = ExtractText(job);
  EXPECT_TRUE(HasLine(Lines(text.out), "Windows PostScript Header downloaded.")) << text.out;
  auto render = RenderPostScript(job, 72);
  ASSERT_EQ(render.pages.size(), 1u) << render.run.Transcript();
  const auto& r = render.pages[0];
  EXPECT_LT(r.Grey(27, 250), 40) << "black frame";
  EXPECT_NEAR(r.Grey(33, 250), 128, 30) << "grey frame";
  EXPECT_EQ(r.Grey(200, 100), 255) << "white inside";
  // The line's ink between 245 and 265 points from the bottom: its horizontal extent.
  int left = 400, right = -1;
  for (int y = 500 - 265; y < 500 - 245; ++y)
    for (int x = 40; x < 360; ++x)
      if (r.Grey(x, y) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR(left, 62.5, 6);
  EXPECT_NEAR(right, 337.5, 6);
  EXPECT_NEAR((left + right) / 2.0, 200, 3) << "centred";
}

}  // namespace
}  // namespace velq::pscore::test
