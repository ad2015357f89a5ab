// A stand-in for the journal player in a copy of the family-A driver folder, for the road's jobs
// through the real printer interface DLL: started by it at the end of a recorded document with
// "-j<journal> -l<library> -d", it leaves the journal in place and names it in the trace, so that
// the test reads the file the player would have read.
//   "ev JOURNAL <name>"   the journal, the test's to read and remove
//   "ev PLAYER <args>"    a command line without a journal
#include <string>

#include "tests/platform/gdimods/trace.h"

int main(int argc, char** argv) {
  std::string journal, args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    args += (i > 1 ? " " : "") + a;
    if (a.rfind("-j", 0) == 0 && a.size() > 2) journal = a.substr(2);
  }
  if (journal.empty()) {
    gdimod::Trace("ev PLAYER %s", args.c_str());
    return 1;
  }
  gdimod::Trace("ev JOURNAL %s", journal.c_str());
  return 0;
}
