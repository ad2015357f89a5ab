// The structure checker itself: a stream of the driver's form passes with its deviations, and each
// kind of fault in it is caught.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dsc_checker.h"

namespace velq::test {
namespace {

// Builds a small two-page print job from fixed strings, runs it through the splitter, the PJL
// parser and the structure check, and then damages it in one place at a time. The intact job has
// to pass first, since otherwise a damaged one could be rejected for an unrelated reason. The
// fault cases edit only the PostScript part and hand it straight to CheckDsc, while the PJL cases
// need no PostScript at all.
const std::string kHeader =
    "\x1B%-12345X@PJL JOB\n@PJL SET JOBNAME=\"Report\"\r\n@PJL SET RET = ON\r\n@PJL ENTER LANGUAGE = POSTSCRIPT \n";
const std::string kEnd = "\x1B%-12345X@PJL EOJ\n\x1B%-12345X";

// The page setup stands before the page comment, unlike the usual DSC order, and the checker has
// to accept that.
std::string Page(int n) {
  const std::string k = std::to_string(n);
  return "%%BeginPageSetup\n%%EndPageSetup\n%%Page:" + k + " " + k + "\n%%PageResources: (atend)\n1 #C\nrsej\n";
}

// Two pages as the driver writes them.
std::string GoodPostScript() {
  // The fault table finds its targets by exact text in this string, so a change here may need one
  // there. The page count is deferred at the top, which leaves "%%Pages: 2" to match the trailer
  // alone.
  return "%!PS-Adobe-3.0\n%%Creator: QVZ PS NT\r\n%%Title: Report\n%%BoundingBox: 13 13 598 778\n"
         "%%DocumentNeededResources: (atend)\n%%DocumentSuppliedResources: (atend)\n%%Pages: (atend)\n"
         "%%BeginResource: procset QVZ_PS_97\n/QVZ_PS_97 100 dict def\nend\n%%EndResource\n%%EndProlog\n"
         "%%BeginSetup\nQVZ_PS_97 begin\n%%EndSetup\n" +
         Page(1) + Page(2) +
         "%%Trailer\nend end \n%%Pages: 2\n%%DocumentNeededFonts:\n%%DocumentSuppliedFonts:\n%%+ FontA\n%%EOF\n";
}

// Only the first match is replaced. A pattern that no longer matches is reported as a failure, so
// a stale case cannot pass unnoticed on an unedited stream.
std::string Replace(std::string s, const std::string& what, const std::string& with) {
  const size_t at = s.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) s.replace(at, what.size(), with);
  return s;
}

TEST(DscChecker, AcceptsTheDriversFormAndSplitsTheJob) {
  const JobParts parts = SplitJob(kHeader + GoodPostScript() + kEnd);
  EXPECT_TRUE(parts.problems.empty());
  EXPECT_TRUE(parts.hasJobHeader);
  ASSERT_EQ(parts.pjlLines.size(), 4u);
  // The mixed line endings must survive the split, so the text is compared whole.
  EXPECT_EQ(parts.postscript, GoodPostScript());
  EXPECT_EQ(parts.after, kEnd);
  std::vector<std::string> problems;
  const auto commands = ParsePjl(parts.pjlLines, &problems);
  EXPECT_TRUE(problems.empty());
  // The value comes back without its quotes.
  EXPECT_EQ(PjlValue(commands, "JOBNAME"), "Report");
  EXPECT_EQ(PjlValue(commands, "RET"), "ON");
  const DscReport r = CheckDsc(parts.postscript);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.pageSetups, 2);
  // This count comes from the trailer and must agree with the pages found; the "trailer count"
  // fault changes it alone to 3.
  EXPECT_EQ(r.trailerPages, 2);
  EXPECT_EQ(r.title, "Report");
  // Index 2 is the third number of 13 13 598 778, the right edge.
  EXPECT_EQ(r.boundingBox[2], 598);
}

TEST(DscChecker, CatchesEachKindOfFault) {
  const struct {
    const char* what;
    std::string from, to;
  } faults[] = {
      {"plain header", "%!PS-Adobe-3.0\n", "%!PS\n"},
      {"title missing", "%%Title: Report\n", ""},
      {"bounding box", "%%BoundingBox: 13 13 598 778", "%%BoundingBox: 13 13 598"},
      {"resource open", "end\n%%EndResource\n", "end\n"},
      {"second prolog end", "%%EndProlog\n", "%%EndProlog\n%%EndProlog\n"},
      {"setup never ended", "%%EndSetup\n", ""},
      {"page order", "%%Page:2 2", "%%Page:3 3"},
      {"trailer count", "%%Pages: 2", "%%Pages: 3"},
      {"no trailer", "%%Trailer\n", ""},
      {"page setup open", "%%EndPageSetup\n%%Page:2", "%%Page:2"},
      {"comment after the end", "%%EOF\n", "%%EOF\n%%Page:3 3\n"},
      {"unknown comment", "%%PageResources", "%%PageResource"},
      {"embedded document open", "1 #C\nrsej\n%%BeginPageSetup", "%%BeginDocument: x\n1 #C\nrsej\n%%BeginPageSetup"},
      {"font comments before the trailer", "1 #C\n", "%%DocumentNeededFonts:\n1 #C\n"},
  };
  for (const auto& f : faults) {
    const DscReport r = CheckDsc(Replace(GoodPostScript(), f.from, f.to));
    EXPECT_FALSE(r.ok()) << f.what;
  }
  // The included procset: its %%EndResource without a begin is expected then, and only then.
  const std::string included = Replace(Replace(GoodPostScript(), "%%BeginResource: procset QVZ_PS_97\n", ""),
                                       "%%Pages: (atend)\n", "%%Pages: (atend)\n%%IncludeResource: procset QVZ_PS_97\n");
  // The same stream is judged both ways: refused by default, accepted with the option. The last
  // check shows that the option also refuses a procset that is written out in full.
  EXPECT_FALSE(CheckDsc(included).ok());
  EXPECT_TRUE(CheckDsc(included, DscOptions{false, true}).ok()) << CheckDsc(included, DscOptions{false, true}).Describe();
  EXPECT_FALSE(CheckDsc(GoodPostScript(), DscOptions{false, true}).ok());
}

// Parentheses and a backslash are ordinary characters between PJL quotes. An inner quote, a
// missing closing quote or an escape byte is not, and a line also needs its @ and a value.
TEST(DscChecker, PjlValuesThatLeaveTheirQuotesAreProblems) {
  const struct {
    const char* line;
    bool sound;
  } lines[] = {
      {"@PJL SET JOBNAME=\"a (b) \\c\"\r\n", true},
      {"@PJL SET JOBNAME=\"a\"b\"\r\n", false},
      {"@PJL SET JOBNAME=\"a\r\n", false},
      {"@PJL SET JOBNAME=\"a\x1B\"\r\n", false},
      {"PJL SET X=1\r\n", false},
      {"@PJL SET X\r\n", false},
  };
  for (const auto& l : lines) {
    std::vector<std::string> problems;
    ParsePjl({l.line}, &problems);
    EXPECT_EQ(problems.empty(), l.sound) << l.line;
  }
  // The second line lacks its @, and here SplitJob itself must report it, without ParsePjl.
  const JobParts broken = SplitJob("\x1B%-12345X@PJL JOB\nPJL SET X=1\n%!PS-Adobe-3.0\n");
  EXPECT_FALSE(broken.problems.empty());
}

}  // namespace
}  // namespace velq::test
