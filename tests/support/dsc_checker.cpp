/*
 * Cuts a printer job into its PJL header, its PostScript and what follows, and checks the first
 * two for structure. A job goes through SplitJob(), whose pjlLines feed ParsePjl() and whose
 * postscript feeds CheckDsc(); PjlValue() and PjlCount() query the parsed commands. CheckDsc()
 * reads the header comments in one loop and hands its line index to a second, which tracks nesting
 * and counts through the body and the trailer before the totals are settled. Problems are
 * collected as text and parsing goes on where it can, so one run can report several.
 */
#include "tests/support/dsc_checker.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace velq::test {
namespace {

constexpr char kUniversalExit[] = "\x1B%-12345X";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// Splits at line feeds only; a carriage return before one is stripped, a lone one inside a line
// stays. Empty lines are kept, but a final line feed adds none: "a\r\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(WithoutLineEnd(text.substr(start, nl - start)));
    start = nl + 1;
  }
  return lines;
}

// The keyword of a DSC comment: "%%Page:" -> "Page", "%%EOF" -> "EOF", "%%+" -> "+".
std::string Keyword(const std::string& line) {
  if (StartsWith(line, "%%+")) return "+";
  // Starts behind the "%%", which the caller must have checked for.
  size_t end = 2;
  while (end < line.size() && line[end] != ':' && line[end] != ' ') ++end;
  return line.substr(2, end - 2);
}

std::string ValueOf(const std::string& line) {
  const size_t colon = line.find(':');
  return colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
}

// CheckDsc() ends the header at the first keyword outside this set, so a "%%+" line already
// belongs to the body.
const std::set<std::string> kHeaderComments = {"Creator",   "Title",  "BoundingBox", "DocumentNeededResources",
                                               "DocumentSuppliedResources", "Pages", "LanguageLevel", "EndComments"};
const std::set<std::string> kKnownComments = {
    "Creator",      "Title",        "BoundingBox",    "DocumentNeededResources", "DocumentSuppliedResources",
    "Pages",        "LanguageLevel", "EndComments",   "BeginResource",           "EndResource",
    "IncludeResource", "EndProlog", "BeginSetup",     "EndSetup",                "BeginPageSetup",
    "EndPageSetup", "Page",         "PageResources",  "Trailer",                 "EOF",
    "DocumentNeededFonts", "DocumentSuppliedFonts", "+", "BeginDocument",        "EndDocument",
    "BeginFont",    "EndFont",      "IncludeFont"};

}  // namespace

JobParts SplitJob(const std::string& job) {
  JobParts parts;
  size_t pos = 0;
  if (StartsWith(job, kUniversalExit)) {
    parts.hasJobHeader = true;
    // The terminating zero is not part of the sequence. The first PJL line follows it directly,
    // without a line end between them.
    pos = sizeof kUniversalExit - 1;
    for (;;) {
      const size_t nl = job.find('\n', pos);
      if (nl == std::string::npos) {
        parts.problems.push_back("the job header does not end");
        pos = job.size();
        break;
      }
      std::string line = job.substr(pos, nl + 1 - pos);
      if (!StartsWith(line, "@PJL")) {
        parts.problems.push_back("a header line is not PJL: " + WithoutLineEnd(line));
        // pos still points at the offending line, so that line becomes the start of the rest.
        break;
      }
      parts.pjlLines.push_back(line);
      pos = nl + 1;
      if (StartsWith(line, "@PJL ENTER LANGUAGE")) break;
    }
    // The whole line must match: "@PJL JOB" with a parameter behind it is reported as well.
    if (parts.pjlLines.empty() || WithoutLineEnd(parts.pjlLines.front()) != "@PJL JOB")
      parts.problems.push_back("the job header does not start with @PJL JOB");
  }
  const std::string rest = job.substr(pos);
  // A job of PJL alone (a font-download job): its end follows the header.
  if (parts.hasJobHeader && StartsWith(rest, kUniversalExit)) {
    parts.after = rest;
    return parts;
  }
  // An empty rest raises no problem here; CheckDsc() reports empty PostScript itself.
  if (!rest.empty() && !StartsWith(rest, "%!PS-Adobe")) parts.problems.push_back("no PostScript header after the job header");
  // The last match is taken because an embedded document can bring its own %%EOF. The leading line
  // feed ties the match to the start of a line.
  size_t eof = rest.rfind("\n%%EOF");
  if (eof == std::string::npos) {
    parts.postscript = rest;
    if (!rest.empty()) parts.problems.push_back("no %%EOF");
    return parts;
  }
  size_t end = rest.find('\n', eof + 1);
  // The line end of %%EOF stays with the PostScript: "...\n%%EOF\n" followed by Ctrl-D leaves just
  // the Ctrl-D in after.
  end = end == std::string::npos ? rest.size() : end + 1;
  parts.postscript = rest.substr(0, end);
  parts.after = rest.substr(end);
  return parts;
}

// problems may be null, and the findings are then dropped. A line without "@PJL" gives no command,
// while a faulty SET is still returned with what could be read.
std::vector<PjlCommand> ParsePjl(const std::vector<std::string>& lines, std::vector<std::string>* problems) {
  std::vector<PjlCommand> commands;
  auto problem = [&](const std::string& what, const std::string& line) {
    if (problems != nullptr) problems->push_back(what + ": " + line);
  };
  for (const std::string& raw : lines) {
    PjlCommand c;
    c.line = WithoutLineEnd(raw);
    // Read as unsigned char so that bytes from 128 up are not negative and taken for control
    // characters.
    for (unsigned char ch : c.line) {
      if (ch < 32 && ch != '\t') problem("a control character", c.line);
    }
    if (!StartsWith(c.line, "@PJL")) {
      problem("not a PJL command", c.line);
      continue;
    }
    // "@PJL SET COPIES = 2" becomes "SET COPIES = 2" here, then verb "SET", name "COPIES" and
    // value "2". The first equals sign splits, so later ones belong to the value.
    std::string rest = Trim(c.line.substr(4));
    const size_t blank = rest.find(' ');
    c.verb = rest.substr(0, blank);
    if (c.verb == "SET") {
      rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
      const size_t eq = rest.find('=');
      if (eq == std::string::npos) {
        problem("SET without a value", c.line);
      } else {
        c.name = Trim(rest.substr(0, eq));
        c.value = Trim(rest.substr(eq + 1));
        if (!c.value.empty() && c.value.front() == '"') {
          // The length test catches a value that is a single quote, where front and back are the
          // same character.
          if (c.value.size() < 2 || c.value.back() != '"') {
            problem("a quoted value does not end with its quote", c.line);
          } else {
            c.value = c.value.substr(1, c.value.size() - 2);
            c.quoted = true;
          }
        }
        // Runs after the outer quotes are gone, so a remaining quote is a stray one. A value with
        // an opening quote only is therefore reported twice.
        if (c.value.find('"') != std::string::npos) problem("a quote inside a value", c.line);
      }
    }
    commands.push_back(c);
  }
  return commands;
}

// The first match wins, so a repeated SET shows up only through PjlCount(). found tells an empty
// value from a missing variable.
std::string PjlValue(const std::vector<PjlCommand>& commands, const std::string& name, bool* found) {
  for (const auto& c : commands) {
    if (c.verb == "SET" && c.name == name) {
      if (found != nullptr) *found = true;
      return c.value;
    }
  }
  if (found != nullptr) *found = false;
  return std::string();
}

int PjlCount(const std::vector<PjlCommand>& commands, const std::string& name) {
  int n = 0;
  for (const auto& c : commands) n += c.verb == "SET" && c.name == name ? 1 : 0;
  return n;
}

std::string DscReport::Describe() const {
  std::string s;
  for (const auto& p : problems) s += p + "\n";
  return s;
}

DscReport CheckDsc(const std::string& postscript, const DscOptions& options) {
  DscReport r;
  auto problem = [&r](const std::string& what) { r.problems.push_back(what); };
  const std::vector<std::string> lines = Lines(postscript);
  if (lines.empty()) {
    problem("no PostScript");
    return r;
  }
  const std::string header = options.encapsulated ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0";
  if (lines[0] != header) problem("the first line is \"" + lines[0] + "\", not \"" + header + "\"");

  // The header comments: from the second line up to the first line that is not one of them.
  std::multiset<std::string> seen;
  size_t i = 1;
  // i lives on after this loop: the body scan starts at the line that ended the header.
  for (; i < lines.size() && StartsWith(lines[i], "%%") && kHeaderComments.count(Keyword(lines[i])) != 0; ++i) {
    const std::string k = Keyword(lines[i]);
    seen.insert(k);
    r.comments.push_back(lines[i]);
    // 9 is the length of "%%Title: " with its one blank. Unlike ValueOf(), this keeps further
    // blanks of the title.
    if (k == "Title") r.title = lines[i].size() > 9 ? lines[i].substr(9) : std::string();
    if (k == "BoundingBox" &&
        std::sscanf(ValueOf(lines[i]).c_str(), "%d %d %d %d", &r.boundingBox[0], &r.boundingBox[1], &r.boundingBox[2],
                    &r.boundingBox[3]) != 4) {
      problem("a bounding box without four numbers: " + lines[i]);
    }
    // The count is put off to the trailer, where it is compared with the pages found.
    if (k == "Pages" && ValueOf(lines[i]) != "(atend)") problem("the header's page count is not (atend)");
  }
  for (const char* k : {"Creator", "Title", "BoundingBox", "Pages"}) {
    if (seen.count(k) != 1) problem(std::string("the header has ") + std::to_string(seen.count(k)) + " %%" + k);
  }
  for (const char* k : {"DocumentNeededResources", "DocumentSuppliedResources"}) {
    if (seen.count(k) > 1) problem(std::string("the header repeats %%") + k);
  }

  int fonts = 0;
  int resources = 0, documents = 0, setups = 0, endSetups = 0, prologs = 0, trailers = 0, eofs = 0;
  bool orphanUsed = false, inPageSetup = false, inTrailer = false;
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!StartsWith(line, "%%")) {
      // Blank lines may follow %%EOF, other text may not.
      if (eofs > 0 && !Trim(line).empty()) problem("PostScript after %%EOF");
      continue;
    }
    r.comments.push_back(line);
    const std::string k = Keyword(line);
    // This check and the next come before the skip of embedded documents, so they apply to
    // comments inside those too.
    if (kKnownComments.count(k) == 0) problem("an unknown comment: " + line);
    if (eofs > 0) problem("a comment after %%EOF: " + line);
    if (k == "BeginDocument") ++documents;
    if (k == "EndDocument" && --documents < 0) {
      problem("%%EndDocument without its begin");
      // Back to 0, so that one stray end does not spoil the balance of later pairs.
      documents = 0;
    }
    if (documents > 0 || k == "EndDocument") continue;  // an embedded document has its own structure
    if (k == "BeginResource") ++resources;
    if (k == "EndResource" && --resources < 0) {
      // With procsetIncluded the first unmatched end is accepted and a second one is reported;
      // without it, each one is.
      if (!options.procsetIncluded || orphanUsed) problem("%%EndResource without its begin");
      orphanUsed = true;
      resources = 0;
    }
    // Comments inside a resource are kept in r.comments but do not count for the setup, page, font
    // or trailer checks.
    if (resources > 0 || k == "BeginResource" || k == "EndResource") continue;
    // The count goes up only on the keyword itself: the first one finds 0 and passes, the next is
    // reported. The setup and trailer tests below work the same way.
    if (k == "EndProlog" && prologs++ > 0) problem("a second %%EndProlog");
    if (k == "BeginSetup" && (setups++ > 0 || prologs == 0)) problem("%%BeginSetup repeated or before %%EndProlog");
    if (k == "EndSetup" && (endSetups++ > 0 || setups == 0)) problem("%%EndSetup repeated or without its begin");
    if (k == "BeginPageSetup") {
      // A page setup needs a finished document setup, and the test for %%Page: below needs the
      // page setup to be closed again.
      if (inPageSetup || endSetups == 0 || inTrailer) problem("%%BeginPageSetup out of place");
      inPageSetup = true;
    }
    if (k == "EndPageSetup") {
      if (!inPageSetup) problem("%%EndPageSetup without its begin");
      inPageSetup = false;
      ++r.pageSetups;
    }
    if (k == "Page") {
      if (endSetups == 0 || inPageSetup || inTrailer) problem("%%Page: out of place: " + line);
      ++r.pages;
      int label = 0, ordinal = 0;
      // 7 is the length of "%%Page:", and %d skips blanks, so "%%Page:5 2" and "%%Page: 5 2" read
      // alike. The label 5 is free, but the ordinal must be 2 on the second page.
      if (std::sscanf(line.c_str() + 7, "%d %d", &label, &ordinal) != 2 || ordinal != r.pages) {
        problem("page " + std::to_string(r.pages) + " has the comment \"" + line + "\"");
      }
    }
    if (k == "Trailer") {
      if (trailers++ > 0) problem("a second %%Trailer");
      inTrailer = true;
    }
    if (k == "Pages") {
      // Header %%Pages: lines were consumed by the first loop, so one seen here must belong to the
      // trailer.
      if (!inTrailer) problem("%%Pages: outside the header and the trailer");
      else r.trailerPages = std::atoi(ValueOf(line).c_str());
    }
    if ((k == "DocumentNeededFonts" || k == "DocumentSuppliedFonts" || k == "+") && !inTrailer) {
      problem("a font comment outside the trailer: " + line);
    }
    // A font definition: one name, brackets neither nested nor left open.
    if (k == "BeginFont" || k == "IncludeFont") {
      const std::string name = Trim(ValueOf(line));
      // Blanks and PostScript delimiters end a name: "Helvetica-Bold" passes, "Helvetica Bold" is
      // reported.
      if (name.empty() || name.find_first_of(" \t()<>[]{}/%") != std::string::npos) {
        problem("a font comment without one name: " + line);
      }
    }
    // Only %%BeginFont opens a bracket; %%IncludeFont stands alone.
    if (k == "BeginFont" && fonts++ > 0) problem("a font bracket inside another: " + line);
    if (k == "EndFont" && --fonts < 0) {
      problem("%%EndFont without its begin");
      fonts = 0;
    }
    // Counted last, so the first %%EOF does not trip the test for comments after it, while a
    // second one does.
    if (k == "EOF") ++eofs;
  }
  if (fonts != 0) problem("a font bracket left open");
  if (resources != 0) problem("resources left open");
  if (documents != 0) problem("embedded documents left open");
  // The option demands the unmatched end as well as allowing it.
  if (options.procsetIncluded && !orphanUsed) problem("the included procset's %%EndResource is missing");
  if (prologs != 1) problem("no %%EndProlog");
  if (setups != 1 || endSetups != 1) problem("the setup is not one %%BeginSetup ... %%EndSetup");
  if (inPageSetup) problem("a page setup left open");
  if (trailers != 1) problem("no %%Trailer");
  if (eofs != 1) problem("not one %%EOF");
  // trailerPages starts at -1, so a trailer without a count fails here even for a job of 0 pages.
  if (r.trailerPages != r.pages) {
    problem("the trailer counts " + std::to_string(r.trailerPages) + " pages, the job has " + std::to_string(r.pages));
  }
  return r;
}

}  // namespace velq::test
