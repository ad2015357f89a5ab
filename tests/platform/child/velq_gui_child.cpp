// A GUI program for the process tests: its WinMain writes "show=<nShowCmd>" and
// "line=<lpCmdLine>" to the file named by the first word of its command line, and returns 0.
#include <fstream>
#include <string>

#include "platform/windowing/windowing.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int nShowCmd) {
  const std::string line = lpCmdLine != nullptr ? lpCmdLine : "";
  const std::string file = line.substr(0, line.find(' '));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "show=" << nShowCmd << "\nline=" << line << "\n";
  return out ? 0 : 1;
}
