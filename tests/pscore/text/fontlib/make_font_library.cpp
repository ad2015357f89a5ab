// Writes the records of the test font library and its resource script into a folder: Helvetica
// with Helvetica-Bold paired behind it (font set 1), Courier (set 2), Times-Roman (set 3), and a
// glyph set (type 260, id 1) for Shift-JIS fonts.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/device_font_writer.h"

using namespace velq::test;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_font_library <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  DeviceFontSpec helvetica = UrwFontSpec("Helvetica", 1000);
  DeviceFontSpec bold = UrwFontSpec("Helvetica-Bold", 1000);
  DeviceFontSpec courier = UrwFontSpec("Courier", 1000);
  DeviceFontSpec times = UrwFontSpec("Times-Roman", 1000);
  helvetica.fontSet = 1;
  bold.fontSet = 1;
  courier.fontSet = 2;
  times.fontSet = 3;
  bool ok = WriteBinaryFile(dir + "/helvetica.bin", BuildPairedDeviceFontRecord(helvetica, bold)) &&
            WriteBinaryFile(dir + "/courier.bin", BuildDeviceFontRecord(courier)) &&
            WriteBinaryFile(dir + "/times.bin", BuildDeviceFontRecord(times)) &&
            WriteBinaryFile(dir + "/glyphset1.bin", BuildStoredGlyphSet({{0x20, 0x5F}, {0xFF61, 0x3F}}));
  std::ofstream rc(dir + "/fontlib.rc");
  rc << "// The test font library: device-font records and a glyph set.\n"
     << "1 258 \"helvetica.bin\"\n2 258 \"courier.bin\"\n3 258 \"times.bin\"\n1 260 \"glyphset1.bin\"\n";
  ok = ok && static_cast<bool>(rc);
  return ok ? 0 : 1;
}
