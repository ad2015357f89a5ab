// The program entry of the layer's GUI programs: main calls the program's WinMain with its
// instance, no previous instance, the command line after the program's token, and a show command
// (STARTUPINFO's wShowWindow when its parent set STARTF_USESHOWWINDOW, else SW_SHOWDEFAULT);
// WinMain's result is the exit code.
#include <string>

#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/windowing/windowing.h"

int main() {
  const char* line = GetCommandLineA();
  std::string rest;
  if (line != nullptr) {
    const char* p = line;
    // The program's token: quoted, or up to the first blank or tab.
    if (*p == '"') {
      ++p;
      while (*p != 0 && *p != '"') ++p;
      if (*p == '"') ++p;
    } else {
      while (*p != 0 && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    rest = p;
  }
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
  STARTUPINFOW si;
  GetStartupInfoW(&si);
  const int show = (si.dwFlags & STARTF_USESHOWWINDOW) != 0 ? si.wShowWindow : SW_SHOWDEFAULT;
  return WinMain(instance, nullptr, rest.data(), show);
}
