// velq-journal, run as a program: exit codes of lint, the dump's lines, the PNG files of bitmaps.
#include <gtest/gtest.h>
#include <png.h>

#include <sstream>

#include "tests/finishing/journal_cases.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using velq::test::ScratchDir;
using ByteVec = std::vector<uint8_t>;

// Runs the journal program on files built in memory and judges it by exit code, printed text and
// decoded pixels. Each test makes its own ScratchDir, turns bytes into a file with Save, passes
// the path to Tool and inspects the code, out and err it gets back. The bitmap tests go one step
// further and load the written images with ReadPng. The tests share no state, so their order does
// not matter.
velq::test::ProgramResult Tool(const std::vector<std::string>& args) {
  return velq::test::RunProgram(VELQ_BINARY_DIR "/bin/velq-journal", args);
}

// A failed write is recorded by EXPECT_TRUE but does not stop the test: the path is returned
// either way.
std::string Save(const ScratchDir& dir, const std::string& name, const ByteVec& bytes) {
  const std::string path = dir / name;
  EXPECT_TRUE(velq::test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
  return path;
}

TEST(JournalTool, LintExitCodes) {
  ScratchDir dir("journal-lint");
  // With 1000 zero bytes in front, the journal no longer starts at offset 0, so lint has to find
  // it at the end of the file.
  ByteVec tail(1000, 0);
  const ByteVec f1 = velq::test::FixtureF1();
  tail.insert(tail.end(), f1.begin(), f1.end());
  for (const auto& [name, file] : std::vector<std::pair<std::string, ByteVec>>{
           {"f1", f1}, {"f2", velq::test::FixtureF2()}, {"tail", tail}}) {
    const auto r = Tool({"lint", "--strict", Save(dir, name, file)});
    EXPECT_EQ(r.code, 0) << name << r.out << r.err;
  }
  int n = 0;
  for (const auto& c : velq::test::BrokenJournals()) {
    // The counter gives each broken journal its own file (broken-0, broken-1 and so on), so c.name
    // serves only in messages and may hold characters unfit for a path.
    const std::string path = Save(dir, "broken-" + std::to_string(n++), c.file);
    // A case without the strict flag must be caught by plain lint, so --strict is added only where
    // the case asks for it.
    const auto r = c.strict ? Tool({"lint", "--strict", path}) : Tool({"lint", path});
    EXPECT_EQ(r.code, 1) << c.name;
    // The colons on both sides make the whole rule name match, not a part of a longer one.
    EXPECT_NE(r.out.find(": " + c.rule + ": "), std::string::npos) << c.name << "\n" << r.out;
  }
  // Status 2 means that lint could not do its work, as against 1 for a journal that breaks a rule.
  EXPECT_EQ(Tool({"lint", dir / "missing.jnl"}).code, 2);
  EXPECT_EQ(Tool({"lint", dir.path()}).code, 2);  // a folder is no journal file
}

TEST(JournalTool, CommandLine) {
  const auto help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("velq-journal lint [--strict] FILE"), std::string::npos);
  // In turn: no command, an unknown command, a missing file, an unknown option, one file too many,
  // and bitmaps without its folder.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"check", "x"}, {"lint"}, {"lint", "--pedantic", "x"}, {"dump", "a", "b"}, {"bitmaps", "a"}}) {
    const auto r = Tool(args);
    EXPECT_EQ(r.code, 2) << args.size();
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

TEST(JournalTool, DumpNamesEveryRecordAtItsPosition) {
  ScratchDir dir("journal-dump");
  const std::string f2 = Save(dir, "f2", velq::test::FixtureF2());
  const auto r = Tool({"dump", f2});
  ASSERT_EQ(r.code, 0) << r.out;
  // Each line is cut at its second space, so a record keeps its position and name: "0 JR_DOCHEAD
  // ..." becomes "0 JR_DOCHEAD". With fewer than two spaces the inner or outer find gives npos and
  // the whole line stays.
  std::vector<std::string> heads;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) heads.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  // Positions count from the start of the journal. JR_ENDPAGE at 281 is followed by the next
  // record at 282, and the trailer at 394 ends the journal's 418 bytes.
  const std::vector<std::string> want = {"journal base=0", "0 JR_DOCHEAD", "251 JR_STROKEANDFILL", "281 JR_ENDPAGE", "282 JR_PAGESTART",
                                         "315 JR_JOBFINISH", "394 JournalTrailer"};
  EXPECT_EQ(heads, want);
  EXPECT_NE(r.out.find("flags=0xb(begin,end,close) count=2 points=(100,100) (200,100) (200,200) (100,200)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" brush=0x800000ff fillMode=1 clip=none"), std::string::npos);
  EXPECT_NE(r.out.find(" wNupColumns=2 wNupRows=1 "), std::string::npos);
  EXPECT_NE(r.out.find("printer=\"P\" port=\"X\""), std::string::npos);
  EXPECT_EQ(Tool({"dump", f2}).out, r.out);  // deterministic
  // The same journal at the tail of a larger file: the same positions.
  ByteVec tail(1000, 0x55);
  const ByteVec bytes = velq::test::FixtureF2();
  tail.insert(tail.end(), bytes.begin(), bytes.end());
  const auto t = Tool({"dump", Save(dir, "tail", tail)});
  EXPECT_EQ(t.code, 0);
  // The 30 characters are the 28 of the header line, its newline and the first digit of the next
  // line. That digit is 0 although the record lies at byte 1000 of the file.
  EXPECT_EQ(t.out.substr(0, 30), "journal base=1000 length=418\n0");
  // Only the header line may differ between the two dumps, so both are compared from their first
  // newline on.
  EXPECT_EQ(t.out.substr(t.out.find('\n')), r.out.substr(r.out.find('\n')));
}

TEST(JournalTool, DumpOfEveryDrawingRecordAndOfAFaultyFile) {
  ScratchDir dir("journal-dump2");
  for (const auto& [name, file] : velq::test::ValidJournals()) {
    const auto r = Tool({"dump", Save(dir, "valid", file)});
    EXPECT_EQ(r.code, 0) << name << r.out;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
  }
  // This and the dump below pick journals by index, so the order of ValidJournals matters: the
  // text and glyph records must stay in entry 0 and the wide mix of records in entry 1.
  const auto glyphs = Tool({"dump", Save(dir, "glyphs", velq::test::ValidJournals()[0].second)});
  EXPECT_NE(glyphs.out.find("text=\"Hi\" advances=[30,1]"), std::string::npos) << glyphs.out;
  EXPECT_NE(glyphs.out.find("accel=0x100 clip=none glyphs=[3,258] advances=[30,1]"), std::string::npos) << glyphs.out;
  const auto all = Tool({"dump", Save(dir, "all", velq::test::ValidJournals()[1].second)});
  for (const char* part : {"JR_EMBEDDEDFONT", "face=\"Velq Sans\" subst=[0x41,0x42]", "JR_CREATEBRUSH", "tiles=1[#0(",
                           "JR_GEOMETRICPEN", "entries=[3,1]", "text=\"AB\" advances=[40,1] increment=3",
                           "clip=rects[(0,0,10,10) (20,20,30,30)]", "JR_STRETCHDIB", "tiles=2[#0(x=0 y=0 w=256 h=2",
                           "JR_RESETDEV", "BitmapList n=3", "JR_ESCAPE escape=514"})
    EXPECT_NE(all.out.find(part), std::string::npos) << part << "\n" << all.out;
  auto cut = velq::test::FixtureF2();
  // Byte 300 lies inside the record that starts at 282, so the cut removes the trailer at 394 as
  // well.
  cut.resize(300);
  const auto r = Tool({"dump", Save(dir, "cut", cut)});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("no journal: trailer.magic"), std::string::npos);
  // Even without a trailer the dump must still list the records it can read from the start.
  EXPECT_NE(r.out.find("0 JR_DOCHEAD"), std::string::npos);
}

// Reads a PNG as 8-bit RGB.
bool ReadPng(const std::string& path, uint32_t& w, uint32_t& h, ByteVec& rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&img, path.c_str()) == 0) return false;
  // The begin call fills in the file's own format. Replacing it must come before PNG_IMAGE_SIZE,
  // which then counts 3 bytes a pixel: 300 by 2 pixels need 1800 bytes.
  img.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(img));
  w = img.width;
  h = img.height;
  return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST(JournalTool, BitmapsThroughTheirPalette) {
  ScratchDir dir("journal-bitmaps");
  velq::test::JournalBuilder b;
  b.BeginPage();
  // RGBQUAD colours: blue, green, red, 0 in memory.
  const uint32_t palette = b.Palette({0x00000000, 0x000000FF, 0x0000FF00, 0x00FF0000, 0x00102030});
  velq::test::JBitmap bm;
  bm.width = 300;  // two tiles across
  bm.height = 2;   // bottom-up: the first stored row is the bottom row
  bm.bpp = 8;
  bm.paletteId = palette;
  bm.rows.assign(2, ByteVec(300));
  // The two rows differ so that a wrong row order shows: at x = 1 the first row holds 1 and the
  // second 0.
  for (int x = 0; x < 300; ++x) {
    bm.rows[0][x] = static_cast<uint8_t>(x % 5);
    bm.rows[1][x] = static_cast<uint8_t>((x / 7) % 5);
  }
  velq::test::JBlit blit;
  blit.source = bm;
  b.Blit(blit);
  const std::string file = Save(dir, "bitmaps.jnl", b.Build());
  const auto r = Tool({"bitmaps", file, dir.path()});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  uint32_t w = 0, h = 0;
  ByteVec rgb;
  ASSERT_TRUE(ReadPng(dir / "bitmap-0.png", w, h, rgb));
  ASSERT_EQ(w, 300u);
  ASSERT_EQ(h, 2u);
  const uint8_t colours[5][3] = {{0, 0, 0}, {0, 0, 0xFF}, {0, 0xFF, 0}, {0xFF, 0, 0}, {0x10, 0x20, 0x30}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 300; ++x) {
      // The top row of the PNG, y = 0, is the last stored row, bm.rows[1].
      const uint8_t index = bm.rows[1 - y][x];
      const uint8_t* px = rgb.data() + (y * 300 + x) * 3;
      ASSERT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}),
                (std::array<uint8_t, 3>{colours[index][0], colours[index][1], colours[index][2]}))
          << x << "," << y;
    }
  EXPECT_EQ(Tool({"bitmaps", file, dir / "no-such-folder"}).code, 2);
}

TEST(JournalTool, BitmapsOfOtherDepths) {
  ScratchDir dir("journal-depths");
  velq::test::JournalBuilder b;
  b.BeginPage();
  const uint32_t masks = b.Palette({0xF800, 0x07E0, 0x001F}, 1);  // 5-6-5
  // Each call adds one single-row image, and the order of the calls gives the number in the PNG's
  // name. A palette id of 0 stands for none.
  auto blit = [&](int32_t w, uint16_t bpp, uint32_t pal, ByteVec row) {
    velq::test::JBitmap bm;
    bm.width = w;
    bm.height = -1;
    bm.bpp = bpp;
    bm.paletteId = pal;
    bm.rows = {std::move(row)};
    velq::test::JBlit x;
    x.source = bm;
    b.Blit(x);
  };
  blit(2, 24, 0, {0x01, 0x02, 0x03, 0xFF, 0x80, 0x00});            // blue first
  // Read low byte first, the pixels are 0xF800 and 0x001F; a full 5-bit channel, 31, must widen to
  // 0xFF.
  blit(2, 16, masks, {0x00, 0xF8, 0x1F, 0x00});                     // red, then blue through 5-6-5
  blit(1, 32, 0, {0x30, 0x20, 0x10, 0x00});                         // the standard 8-8-8 masks
  // 0xA0 is 10100000 in binary, so the three leftmost pixels are 1, 0, 1: white, black, white.
  blit(3, 1, 0, {0xA0});                                            // grey ramp without a palette
  const auto r = Tool({"bitmaps", Save(dir, "depths.jnl", b.Build()), dir.path()});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::pair<int, ByteVec> want[] = {{0, {0x03, 0x02, 0x01, 0x00, 0x80, 0xFF}},
                                          {1, {0xFF, 0, 0, 0, 0, 0xFF}},
                                          {2, {0x10, 0x20, 0x30}},
                                          {3, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF}}};
  for (const auto& [index, pixels] : want) {
    uint32_t w = 0, h = 0;
    ByteVec rgb;
    ASSERT_TRUE(ReadPng(dir / ("bitmap-" + std::to_string(index) + ".png"), w, h, rgb));
    EXPECT_EQ(rgb, pixels) << index;
  }
}

}  // namespace
