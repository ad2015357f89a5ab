// Type 1 fonts of TrueType outlines, through the real core module: the ink under Ghostscript
// against FreeType's bitmaps, the eexec section and every charstring decrypted here and decoded
// command by command, glyphs added to a font already defined, and ASCII85 sections.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/pscore/text/eexec_reader.h"
#include "tests/pscore/text/text_fixture.h"
#include "tests/support/truetype_writer.h"

namespace velq::pscore::test {
namespace {

using velq::test::FontObjectBuilder;
using velq::test::Raster;
using velq::test::StringObjectBuilder;

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

std::string FileBytes(const std::string& path) {
  velq::plat::FontFileBytes file = velq::plat::ReadFontFile(path);
  return file != nullptr ? std::string(file->begin(), file->end()) : std::string();
}

FontObjectBuilder FaceOf(const std::string& bytes, const velq::plat::FontRealisation& how) {
  auto file = std::make_shared<const std::vector<BYTE>>(bytes.begin(), bytes.end());
  velq::plat::TrueTypeFaceRef face = velq::plat::OpenTrueTypeFace(file, 0);
  EXPECT_TRUE(face != nullptr) << GetLastError();
  return FontObjectBuilder::TrueType(face, how);
}

// One decoded charstring command with its operands and the byte length of each operand.
struct Command {
  int op;  // 0-31, or 1200 + n for the escaped ones
  std::vector<long> args;
  std::vector<int> widths;
};

std::vector<Command> Decode(const std::string& cs) {
  std::vector<Command> out;
  Command cur;
  for (size_t i = 0; i < cs.size();) {
    const int b = static_cast<unsigned char>(cs[i]);
    if (b >= 32 && b <= 246) {
      cur.args.push_back(b - 139);
      cur.widths.push_back(1);
      i += 1;
    } else if (b >= 247 && b <= 254 && i + 1 < cs.size()) {
      const int w = static_cast<unsigned char>(cs[i + 1]);
      cur.args.push_back(b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108);
      cur.widths.push_back(2);
      i += 2;
    } else if (b == 255 && i + 4 < cs.size()) {
      uint32_t u = 0;
      for (int k = 1; k <= 4; ++k) u = u << 8 | static_cast<unsigned char>(cs[i + k]);
      cur.args.push_back(static_cast<int32_t>(u));
      cur.widths.push_back(5);
      i += 5;
    } else if (b == 12 && i + 1 < cs.size()) {
      cur.op = 1200 + static_cast<unsigned char>(cs[i + 1]);
      out.push_back(cur);
      cur = Command{};
      i += 2;
    } else {
      cur.op = b;
      out.push_back(cur);
      cur = Command{};
      i += 1;
    }
  }
  return out;
}

// The charstrings of a decrypted section by glyph name.
std::map<std::string, std::vector<Command>> CharStrings(const std::string& plain) {
  std::map<std::string, std::vector<Command>> glyphs;
  for (size_t at = plain.find(" RD "); at != std::string::npos; at = plain.find(" RD ", at + 1)) {
    const size_t nameAt = plain.rfind('/', at);
    const size_t lenAt = plain.rfind(' ', at - 1);
    if (nameAt == std::string::npos || lenAt == std::string::npos || lenAt < nameAt) continue;
    const std::string name = plain.substr(nameAt + 1, lenAt - nameAt - 1);
    const size_t length = std::stoul(plain.substr(lenAt + 1, at - lenAt - 1));
    if (at + 4 + length > plain.size()) break;
    glyphs[name] = Decode(Decrypt(plain.substr(at + 4, length), 4330));
    EXPECT_EQ(plain.substr(at + 4 + length, 4), " ND\n") << name;
    at += 4 + length;
  }
  return glyphs;
}

constexpr int kHsbw = 13, kEndchar = 14, kClosepath = 9, kSbw = 1207;
constexpr int kRmoveto = 21, kHmoveto = 22, kVmoveto = 4;
constexpr int kRlineto = 5, kHlineto = 6, kVlineto = 7, kRrcurveto = 8, kVhcurveto = 30, kHvcurveto = 31;

// The operand count of each path command.
int ArgsOf(int op) {
  switch (op) {
    case kRmoveto: case kRlineto: return 2;
    case kHmoveto: case kVmoveto: case kHlineto: case kVlineto: return 1;
    case kRrcurveto: return 6;
    case kVhcurveto: case kHvcurveto: return 4;
    case kClosepath: case kEndchar: return 0;
    default: return -1;
  }
}

void ExpectInkMatches(TextJobTest& t, const std::string& stream, const std::vector<STROBJ*>& strings, double least) {
  std::vector<Raster> pages = t.Render(stream);
  ASSERT_EQ(pages.size(), 1u);
  Ink expected{pages[0].width, pages[0].height, std::vector<unsigned char>(static_cast<size_t>(pages[0].width) * pages[0].height)};
  for (STROBJ* s : strings) {
    const Ink one = ReferenceInk(s, pages[0].width, pages[0].height);
    for (size_t i = 0; i < one.on.size(); ++i) expected.on[i] |= one.on[i];
  }
  ASSERT_GT(expected.Count(), 50);
  EXPECT_GE(InkMatch(InkOf(pages[0]), expected), least);
}

// DejaVu Sans from 12 points up is a Type 1 font: the whole face (a composite font over Type 1
// base fonts) and a subset of fewer than 256 glyphs (one Type 1 font), at 24 and 72 points.
TEST_F(TextJobTest, Type1FontsMatchFreeType) {
  const std::string subset =
      velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Hamburgefonstiv", u"Velq Subset").Write();
  for (bool whole : {true, false}) {
    for (double points : {24.0, 72.0}) {
      SCOPED_TRACE(std::string(whole ? "whole " : "subset ") + std::to_string(points));
      FontObjectBuilder font = whole ? FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(points)))
                                     : FaceOf(subset, FontObjectBuilder::Upright(EmAt600(points)));
      const bool small = points < 50;
      StringObjectBuilder text = LaidOut(font, small ? u"Hamburg" : u"fit", POINTL{20, small ? 200 : 300}, true);
      StringObjectBuilder more = LaidOut(font, small ? u"fonts" : u"ve", POINTL{20, small ? 400 : 560});
      JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
        EXPECT_TRUE(Draw(so, out, more.get(), font.get()));
      });
      EXPECT_EQ(Count(job.stream, "%!FontType1-1.0: "), 1u);
      EXPECT_EQ(Count(job.stream, "/FontType 3 def"), 0u);
      EXPECT_EQ(Count(job.stream, "/FontType 0"), whole ? 1u : 0u);
      // The second string adds its new glyphs in a bracket on the font already defined.
      EXPECT_EQ(Count(job.stream, " $origff dup /Private get begin /CharStrings get begin"), 0u) << "encrypted";
      // The font's own section and the second string's bracket; a composite font's first base font
      // is defined empty and filled in a bracket of its own.
      EXPECT_EQ(Count(job.stream, "currentfile eexec\n"), whole ? 3u : 2u);
      ExpectInkMatches(*this, job.stream, {text.get(), more.get()}, 0.95);
    }
  }
}

// The eexec sections and charstrings decrypted: the private dictionary, the .notdef, the bracket
// of added glyphs, and every charstring a well-formed command sequence in the short forms.
TEST_F(TextJobTest, Type1CharStringsDecode) {
  const std::string subset =
      velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"Hamburgefonstiv.", u"Velq Subset").Write();
  FontObjectBuilder font = FaceOf(subset, FontObjectBuilder::Upright(EmAt600(72)));
  StringObjectBuilder text = LaidOut(font, u"Hamburg", POINTL{20, 200}, true);
  StringObjectBuilder more = LaidOut(font, u"fonts.", POINTL{20, 400});
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) {
    EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
    EXPECT_TRUE(Draw(so, out, more.get(), font.get()));
  });
  const std::vector<std::string> sections = EexecSections(job.stream);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].rfind("dup/Private 8 dict dup begin/RD{string currentfile exch readstring pop}def"
                              "/ND{def}def/NP{put}def/BlueValues[]def/MinFeature{16 16}def/password 5839 def "
                              "2 index /CharStrings 256 dict dup begin/.notdef 8 RD ", 0), 0u)
      << sections[0].substr(0, 200);
  EXPECT_NE(sections[0].find("\nend end\nput put dup /FontName get exch definefont pop\nmark currentfile closefile\n"),
            std::string::npos);
  EXPECT_EQ(sections[1].find(" $origff dup /Private get begin /CharStrings get begin\n"), sections[1].find(' '));
  EXPECT_NE(sections[1].find("\nend end\nmark currentfile closefile\n"), std::string::npos);
  EXPECT_EQ(sections[1].find("definefont"), std::string::npos);
  // The FontMatrix of a 2048-unit em: the outlines are in font units.
  EXPECT_NE(job.stream.find("/FontMatrix [1 2048 div 0 0 1 2048 div 0 0] def\n"), std::string::npos);

  std::map<std::string, std::vector<Command>> glyphs = CharStrings(sections[0]);
  for (auto& [name, commands] : CharStrings(sections[1])) glyphs[name] = commands;
  ASSERT_EQ(glyphs.count(".notdef"), 1u);
  EXPECT_EQ(glyphs[".notdef"].size(), 2u);
  EXPECT_EQ(glyphs[".notdef"][0].op, kHsbw);
  EXPECT_EQ(glyphs[".notdef"][0].args, (std::vector<long>{0, 0}));
  EXPECT_EQ(glyphs.size(), 1u + 13u) << "the thirteen letters of both strings";
  std::map<int, int> seen, widths;
  for (const auto& [name, commands] : glyphs) {
    SCOPED_TRACE(name);
    if (name == ".notdef") continue;
    ASSERT_GE(commands.size(), 2u);
    // Upright text: the advance has no vertical part, so the short hsbw form.
    EXPECT_EQ(commands.front().op, kHsbw);
    ASSERT_EQ(commands.front().args.size(), 2u);
    EXPECT_GT(commands.front().args[1], 0) << "the advance";
    EXPECT_LT(commands.front().args[1], 2048);
    EXPECT_EQ(commands.back().op, kEndchar);
    bool open = false;
    for (size_t i = 1; i < commands.size(); ++i) {
      const Command& c = commands[i];
      ++seen[c.op];
      for (int w : c.widths) ++widths[w];
      ASSERT_EQ(static_cast<int>(c.args.size()), ArgsOf(c.op)) << "command " << c.op;
      const bool move = c.op == kRmoveto || c.op == kHmoveto || c.op == kVmoveto;
      if (move) open = true;
      if (c.op != kEndchar && !move) {
        EXPECT_TRUE(open) << "a path command before any moveto";
      }
      if (c.op == kClosepath) open = false;
      // A short form is used whenever a delta is zero.
      if (c.op == kRlineto || c.op == kRmoveto) {
        EXPECT_TRUE(c.args[0] != 0 && c.args[1] != 0);
      }
      if (c.op == kRrcurveto) {
        EXPECT_FALSE(c.args[0] == 0 && c.args[5] == 0);
        EXPECT_FALSE(c.args[1] == 0 && c.args[4] == 0);
      }
      for (size_t k = 0; k < c.args.size(); ++k) {
        // Each number in its shortest form.
        const long v = c.args[k];
        EXPECT_EQ(c.widths[k], v >= -107 && v <= 107 ? 1 : v >= -1131 && v <= 1131 ? 2 : 5) << v;
      }
    }
    EXPECT_FALSE(open) << "every figure closed";
  }
  for (int op : {kRmoveto, kHlineto, kVlineto, kRlineto, kRrcurveto, kClosepath}) {
    EXPECT_GT(seen[op], 0) << "command " << op;
  }
  EXPECT_GT(widths[1], 0);
  EXPECT_GT(widths[2], 0);
  EXPECT_EQ(seen[kSbw], 0);
}

// Glyph 1 of a subset of DejaVu Sans replaced by three contours drawn for the short forms: a
// circle of quadratic quarters from extreme to extreme (vhcurveto and hvcurveto), a square after it
// on the same height (hmoveto, hlineto, vlineto) and a triangle below that (vmoveto, rlineto).
std::string ShortFormFont() {
  velq::test::TrueTypeFont font = velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDejaVuSans))).Subset(u"o", u"Velq Forms");
  std::string glyph;
  auto put = [&glyph](int v) {
    glyph.push_back(static_cast<char>((v >> 8) & 0xFF));
    glyph.push_back(static_cast<char>(v & 0xFF));
  };
  struct P {
    int x, y;
    bool on;
  };
  const std::vector<std::vector<P>> contours = {
      {{1000, 500, true}, {1000, 1000, false}, {500, 1000, true}, {0, 1000, false},
       {0, 500, true}, {0, 0, false}, {500, 0, true}, {1000, 0, false}},
      {{1200, 500, true}, {1600, 500, true}, {1600, 900, true}, {1200, 1300, true}},
      {{1200, 100, true}, {1400, 100, true}, {1300, 300, true}},
  };
  put(static_cast<int>(contours.size()));
  for (int v : {0, 0, 1600, 1300}) put(v);
  int end = -1;
  for (const auto& c : contours) put(end += static_cast<int>(c.size()));
  put(0);  // no instructions
  for (const auto& c : contours)
    for (const P& p : c) glyph.push_back(p.on ? 1 : 0);
  for (bool ys : {false, true}) {
    int last = 0;
    for (const auto& c : contours)
      for (const P& p : c) {
        put((ys ? p.y : p.x) - last);
        last = ys ? p.y : p.x;
      }
  }
  while (glyph.size() % 4 != 0) glyph.push_back(0);
  const std::string& head = *font.Find(velq::test::SfntTag("head"));
  const bool longLoca = velq::test::GetU16(head, 50) != 0;
  const std::string& loca = *font.Find(velq::test::SfntTag("loca"));
  auto at = [&](size_t i) { return longLoca ? velq::test::GetU32(loca, i * 4) : 2u * velq::test::GetU16(loca, i * 2); };
  const std::string glyf = font.Find(velq::test::SfntTag("glyf"))->substr(0, at(1)) + glyph;
  std::string newLoca(longLoca ? 12 : 6, '\0');
  const uint32_t ends[3] = {0, at(1), static_cast<uint32_t>(glyf.size())};
  for (size_t i = 0; i < 3; ++i) {
    if (longLoca) {
      velq::test::PutU32(newLoca, i * 4, ends[i]);
    } else {
      velq::test::PutU16(newLoca, i * 2, static_cast<uint16_t>(ends[i] / 2));
    }
  }
  font.Set(velq::test::SfntTag("glyf"), glyf);
  font.Set(velq::test::SfntTag("loca"), newLoca);
  return font.Write();
}

TEST_F(TextJobTest, Type1ShortForms) {
  FontObjectBuilder font = FaceOf(ShortFormFont(), FontObjectBuilder::Upright(EmAt600(48)));
  StringObjectBuilder text = LaidOut(font, u"oo", POINTL{40, 400}, true);
  JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
  const std::vector<std::string> sections = EexecSections(job.stream);
  ASSERT_EQ(sections.size(), 1u);
  std::map<std::string, std::vector<Command>> glyphs = CharStrings(sections[0]);
  ASSERT_EQ(glyphs.count("G1"), 1u);
  std::vector<int> ops;
  for (const Command& c : glyphs["G1"]) ops.push_back(c.op);
  // The outline closes each polygon with a line back to its start before the closepath.
  const std::vector<int> expected = {kHsbw,    kRmoveto, kVhcurveto, kHvcurveto, kVhcurveto, kHvcurveto, kClosepath,
                                     kHmoveto, kHlineto, kVlineto,   kRlineto,   kVlineto,   kClosepath, kVmoveto,
                                     kHlineto, kRlineto, kRlineto,   kClosepath, kEndchar};
  EXPECT_EQ(ops, expected);
  // The circle's first quarter: from (1000, 500) up to (1000, 833), along to (833, 1000), to
  // (500, 1000); a font unit lost at most to the device grid.
  const Command& quarter = glyphs["G1"][2];
  ASSERT_EQ(quarter.args.size(), 4u);
  const long want[4] = {333, -167, 167, -333};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(quarter.args[k], want[k], 3) << k;
  ExpectInkMatches(*this, job.stream, {text.get()}, 0.95);
}

// A small em (256 units, below the em limit) keeps sixteenths of a unit: the FontMatrix divides by
// 4096 and the numbers reach the five-byte form; a slanted realisation turns the advance so that
// sbw carries its vertical part. Both print as FreeType draws them.
TEST_F(TextJobTest, Type1SmallEmAndTurnedAdvance) {
  velq::test::TrueTypeFont parsed = velq::test::TrueTypeFont::Parse(FileBytes(FontFile(kDroid)));
  const std::string subset = parsed.Subset(u"\u4E00\u4E8C\u4E09ABC", u"Velq Droid").Write();
  for (LONG escapement : {0L, 300L}) {
    SCOPED_TRACE(escapement);
    FontObjectBuilder font = FaceOf(subset, Turned(EmAt600(48), escapement));
    StringObjectBuilder text = LaidOut(font, u"A\u4E00B\u4E8C", POINTL{60, 500}, false);
    JobResult job = Job([&](int, SURFOBJ* so, TextOutFn out) { EXPECT_TRUE(Draw(so, out, text.get(), font.get())); });
    EXPECT_NE(job.stream.find("/FontMatrix [1 4096 div 0 0 1 4096 div 0 0] def\n"), std::string::npos);
    const std::vector<std::string> sections = EexecSections(job.stream);
    ASSERT_EQ(sections.size(), 1u);
    std::map<int, int> widths;
    for (const auto& [name, commands] : CharStrings(sections[0])) {
      for (const Command& c : commands)
        for (int w : c.widths) ++widths[w];
      if (name == ".notdef") continue;
      // The mapped advance lies along the notional baseline, whatever the turn; sbw only when
      // rounding leaves it a vertical part.
      ASSERT_TRUE(commands.front().op == kHsbw || commands.front().op == kSbw);
      if (commands.front().op == kSbw) {
        ASSERT_EQ(commands.front().args.size(), 4u);
        EXPECT_LE(std::labs(commands.front().args[3]), 16) << name;
      }
    }
    EXPECT_GT(widths[5], 0) << "the five-byte form";
    ExpectInkMatches(*this, job.stream, {text.get()}, 0.95);
  }
}

// ASCII85 text: the eexec sections go through the ASCII85 encoder as raw bytes and print the same.
TEST_F(TextJobTest, Type1InAscii85PrintsTheSame) {
  FontObjectBuilder font = FontObjectBuilder::TrueTypeFile(FontFile(kDejaVuSans), FontObjectBuilder::Upright(EmAt600(24)));
  StringObjectBuilder text = LaidOut(font, u"Encoded", POINTL{20, 250}, true);
  StringObjectBuilder more = LaidOut(font, u"again", POINTL{20, 450}, true);
  JobResult job = Job(
      [&](int, SURFOBJ* so, TextOutFn out) {
        EXPECT_TRUE(Draw(so, out, text.get(), font.get()));
        EXPECT_TRUE(Draw(so, out, more.get(), font.get()));
      },
      1, [](_CDEVMODE* dm) { SetField(dm, "iAscii85Text", 1); });
  EXPECT_EQ(Count(job.stream, "currentfile /ASCII85Decode filter cvx exec\n"), 3u) << "a base font and two brackets";
  EXPECT_EQ(Count(job.stream, "currentfile eexec\n"), 0u) << "inside the encoded text";
  ExpectInkMatches(*this, job.stream, {text.get(), more.get()}, 0.95);
}

}  // namespace
}  // namespace velq::pscore::test
