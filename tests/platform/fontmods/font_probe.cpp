// A child program for the font registry tests: "font_probe <name>..." prints, for each name, a
// line "<name>=found" or "<name>=missing" as this process's registry answers it.
#include <cstdio>

#include "platform/base/internal/text.h"
#include "platform/gdi/fonts.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::u16string name = velq::plat::FromUtf8(argv[i]);
    const bool found = velq::plat::FindFontFace(name.c_str()) != nullptr;
    std::printf("%s=%s\n", argv[i], found ? "found" : "missing");
  }
  return 0;
}
