// velq-journal: checks, dumps and unpacks journals.
//   velq-journal lint [--strict] FILE    findings, one a line; exit 0 clean, 1 findings
//   velq-journal dump FILE               every record on its own line
//   velq-journal bitmaps FILE DIR        each bitmap as DIR/bitmap-<index>.png
// Exit code 2: the file cannot be read or the command line is wrong.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/journal/bitmaps.h"
#include "tools/journal/dump.h"
#include "tools/journal/lint.h"

namespace {

// Command line front end for three journal commands. main hands the arguments to Run, which
// settles the command, reads the whole file into memory and passes the bytes to LintJournal,
// DumpJournal or ExportBitmaps. Their text comes back as strings that Run prints to stdout, while
// complaints about the command line or a path go to stderr. What Run returns is the exit code.
constexpr const char kUsage[] =
    "usage: velq-journal lint [--strict] FILE\n"
    "       velq-journal dump FILE\n"
    "       velq-journal bitmaps FILE DIR\n"
    "\n"
    "lint     checks the journal at the end of FILE against the reader's rules; --strict adds the\n"
    "         writer's invariants. Prints one finding a line (position: rule: detail).\n"
    "dump     prints every record on its own line: its position, its name and its fields.\n"
    "bitmaps  writes each bitmap as DIR/bitmap-<index>.png (8-bit RGB).\n"
    "\n"
    "Exit codes: 0 clean, 1 findings or a faulty journal, 2 the file cannot be read or the command\n"
    "line is wrong.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "velq-journal: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Replaces out with the file's contents. stat follows links, so a link to a regular file passes,
// while a folder, pipe or device is refused before it is opened. An empty file counts as read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Run(std::vector<std::string> args) {
  if (args.empty()) return Usage("no command");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string cmd = args[0];
  args.erase(args.begin());
  bool strict = false;
  // The flag is taken only here, straight after lint. Elsewhere it stays in args: "dump --strict"
  // ends as an unknown option, "lint FILE --strict" as a wrong number of arguments.
  if (cmd == "lint" && !args.empty() && args[0] == "--strict") {
    strict = true;
    args.erase(args.begin());
  }
  const size_t wanted = cmd == "bitmaps" ? 2 : 1;
  if (cmd != "lint" && cmd != "dump" && cmd != "bitmaps") return Usage("unknown command \"" + cmd + "\"");
  if (args.size() != wanted) return Usage("wrong number of arguments for " + cmd);
  // A lone "-" passes as a file name; a file whose name starts with a dash has to be given as
  // ./-name.
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-') return Usage("unknown option \"" + a + "\"");
  std::vector<uint8_t> file;
  if (!ReadFile(args[0], file)) {
    std::fprintf(stderr, "velq-journal: cannot read %s\n", args[0].c_str());
    return 2;
  }
  const velq::journal::Bytes bytes(file);
  if (cmd == "lint") {
    const auto result = velq::journaltool::LintJournal(bytes, strict);
    // Findings carry journal positions: with a base of 4096, a finding at 10 lies at file offset
    // 4106.
    if (result.journalFound && result.base != 0) std::printf("journal at file offset %llu\n", static_cast<unsigned long long>(result.base));
    std::fputs(velq::journaltool::FormatFindings(result).c_str(), stdout);
    return result.findings.empty() ? 0 : 1;
  }
  if (cmd == "dump") {
    std::string out;
    // The text is printed whether or not the dump succeeded; only the exit code differs.
    const bool ok = velq::journaltool::DumpJournal(bytes, out);
    std::fputs(out.c_str(), stdout);
    return ok ? 0 : 1;
  }
  struct stat st{};
  if (stat(args[1].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "velq-journal: %s is no folder\n", args[1].c_str());
    return 2;
  }
  std::string messages;
  const int rc = velq::journaltool::ExportBitmaps(bytes, args[1], messages);
  std::fputs(messages.c_str(), stdout);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velq-journal: %s\n", e.what());
    return 2;
  }
}
