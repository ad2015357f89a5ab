// Structure checks of the job streams the PostScript cores write: the PJL job header around the
// PostScript, and the DSC comments of the PostScript itself.
//
// The DSC check accepts the deviations the driver's streams have by design:
// - no %%EndComments (the header runs straight into the prolog);
// - %%BeginSetup is opened in the document setup and closed at the first page's start;
// - each physical page's %%BeginPageSetup/%%EndPageSetup comes before its own %%Page: comment;
// - "%%Page:" may be followed directly by its label (no blank);
// - the header's (atend) resources are answered in the trailer by %%DocumentNeededFonts: and
//   %%DocumentSuppliedFonts: (with %%+ continuation lines), %%PageResources: (atend) never;
// - with the procset included rather than sent, one %%EndResource without its %%BeginResource.
// Everything else is a problem: a missing or repeated header comment, unbalanced resources or
// embedded documents, pages out of order, a trailer page count that differs from the pages, a
// comment after %%EOF.
#pragma once

#include <string>
#include <vector>

namespace velq::test {

// A job cut into its parts. A job without the PJL header (EPS output) is all PostScript.
struct JobParts {
  bool hasJobHeader = false;  // starts with the universal exit and "@PJL JOB"
  std::vector<std::string> pjlLines;  // the header's lines after the universal exit, line ends kept
  std::string postscript;             // from "%!PS-Adobe" to the line "%%EOF" (included)
  std::string after;                  // what follows %%EOF (the PJL end of job, Ctrl-D)
  std::vector<std::string> problems;  // a header line that is not PJL, bytes outside any line
};
JobParts SplitJob(const std::string& job);

// One PJL command of the header: "@PJL SET NAME = VALUE" and the like.
struct PjlCommand {
  std::string line;     // without its line end
  std::string verb;     // "JOB", "SET", "ENTER", "EOJ" ...
  std::string name;     // SET: the variable
  std::string value;    // SET: the value as written (a quoted value without its quotes)
  bool quoted = false;  // the value was one quoted string
};
// The commands of the header lines; a value with a stray quote or a control character, or a line
// that is not one PJL command, is a problem.
std::vector<PjlCommand> ParsePjl(const std::vector<std::string>& lines, std::vector<std::string>* problems);
// The value of the first SET of a variable; "" with *found false when there is none.
std::string PjlValue(const std::vector<PjlCommand>& commands, const std::string& name, bool* found = nullptr);
// How many SET commands a variable has.
int PjlCount(const std::vector<PjlCommand>& commands, const std::string& name);

struct DscOptions {
  bool encapsulated = false;     // "%!PS-Adobe-3.0 EPSF-3.0" (else the plain header)
  bool procsetIncluded = false;  // one %%EndResource without its begin is expected
};

struct DscReport {
  std::vector<std::string> problems;
  std::vector<std::string> comments;  // every "%%" line, in order, without its line end
  std::string title;                  // the value of %%Title:
  int boundingBox[4] = {0, 0, 0, 0};
  int pages = 0;          // %%Page: comments
  int pageSetups = 0;     // %%BeginPageSetup/%%EndPageSetup pairs
  int trailerPages = -1;  // the trailer's %%Pages: count, -1 without one
  bool ok() const { return problems.empty(); }
  std::string Describe() const;  // the problems, one per line
};
DscReport CheckDsc(const std::string& postscript, const DscOptions& options = {});

}  // namespace velq::test
