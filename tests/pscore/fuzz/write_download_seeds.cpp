// Writes the seeds of the download fuzz target into a folder: a sound subset of DejaVu Sans named
// "Velq Crafted", a collection of two of it, and every crafted fault of the test TrueType writer
// made from it (the download road's and the font layer's), as the parse would see them.
//   write_download_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/crafted_fonts.h"
#include "tests/support/font_builders.h"
#include "tests/support/truetype_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_download_seeds <folder>\n");
    return 2;
  }
  std::ifstream in(velq::test::DebianFontPath("dejavu/DejaVuSans.ttf"), std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (source.empty()) {
    std::fprintf(stderr, "write_download_seeds: no DejaVu Sans to start from\n");
    return 1;
  }
  using velq::test::TrueTypeFont;
  const std::string sound = TrueTypeFont::Parse(source).Subset(u"Hamburg", u"Velq Crafted").Write();
  std::vector<std::string> seeds = {sound, velq::test::WriteCollection({TrueTypeFont::Parse(sound), TrueTypeFont::Parse(sound)})};
  for (const velq::test::CraftedFace& c : velq::test::DownloadRoadFaults(sound)) seeds.push_back(c.patched);
  for (const velq::test::CraftedFont& c : velq::test::CraftedFaults(sound)) seeds.push_back(c.bytes);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/crafted-" + std::to_string(i) + ".ttf";
    std::ofstream out(path, std::ios::binary);
    out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    if (!out) {
      std::fprintf(stderr, "write_download_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
