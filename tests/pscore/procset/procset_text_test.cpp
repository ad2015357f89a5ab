// The procset's font and text procedures, its scale and line-width procedures, and the
// re-encoding resource (7) with the LATENC vector, under Ghostscript.
#include <string>
#include <vector>

#include "tests/pscore/fixtures/procset_fixture.h"

namespace velq::pscore::test {
namespace {

using velq::test::BoundingBoxes;
using velq::test::ExtractText;
using velq::test::RenderPostScript;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST_F(ProcsetTest, FontListForgetsItsFontsOnFlush) {
  std::string body =
      "/QvzA addfontnm true setglobal /QvzA /Helvetica findfont dup length dict copy dup /FID undef"
      " definefont pop false setglobal\n"
      "/QvzB addfontnm true setglobal /QvzB /Courier findfont dup length dict copy dup /FID undef"
      " definefont pop false setglobal\n"
      "fntnm == /QvzA /Font resourcestatus {pop pop true} {false} ifelse =\n"
      "flushfonts fntnm ==\n"
      "[/QvzA /QvzB /Helvetica] {/Font resourcestatus {pop pop true} {false} ifelse =} forall count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out),
            (std::vector<std::string>{"[/QvzA", "/QvzB]", "true", "[]", "false", "false", "true", "0"}));
}

TEST_F(ProcsetTest, VfCopiesAFontUnlessTheNameIsTaken) {
  std::string body =
      "/QvzSrc /Helvetica findfont dup length dict copy dup /FID undef dup /UniqueID 4711 put"
      " dup /WMode 1 put definefont pop\n"
      "/QvzCopy /QvzSrc VF /QvzCopy findfont dup /WMode get = dup /UniqueID known = /FontMatrix get ==\n"
      "FontDirectory /QvzCopy known =\n"
      "/QvzTaken /Courier VF /QvzTaken /QvzSrc VF"
      " /QvzTaken findfont /FontName get /Courier findfont /FontName get eq = count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"0", "false", "[0.001", "0.0", "0.0", "0.001", "0.0",
                                                      "0.0]", "true", "true", "0"}));
}

// The simulated italic and vertical fonts: their font matrices, and that _RF brings back the
// font and the graphics state.
TEST_F(ProcsetTest, ItalicAndVerticalSimulationsTransformTheFont) {
  struct Case {
    const char* start;
    std::vector<double> matrix;  // the font matrix while the simulation is on
  } cases[] = {
      {"_SIF", {0.1, 0, 0.0309017, 0.1, 0, 0}},
      {"false _SVF", {0, 0.1, -0.1, 0, 88, -12}},
      {"true _SVF", {0.0309017, 0.1, -0.1, 0, 84.2918, -12}},
  };
  for (const Case& c : cases) {
    std::string body = std::string("100 /Helvetica SF 0.4 setgray ") + c.start +
                       " 0.9 setgray currentfont /FontMatrix get {=} forall _RF\n"
                       "currentfont /FontMatrix get {=} forall currentgray = count =\n";
    auto run = RunForOutput(ProcsetJob(body));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), 14u) << run.out;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(v[i], c.matrix[i], 1e-4) << c.start << " element " << i;
    std::vector<double> plain = {0.1, 0, 0, 0.1, 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(v[6 + i], plain[i], 1e-6) << c.start << " after _RF";
    EXPECT_NEAR(v[12], 0.4, 1e-6) << c.start;
    EXPECT_EQ(v[13], 0) << c.start;
  }
}

// A tall glyph shown through the vertical simulation lies on its side inside the em square to the
// right of the current point.
TEST_F(ProcsetTest, VerticalSimulationLaysTheGlyphInItsEmSquare) {
  std::string body =
      "<< /PageSize [400 500] >> setpagedevice 100 /Helvetica SF 100 300 M false _SVF (l) show _RF showpage\n";
  auto boxes = BoundingBoxes(ProcsetJob(body));
  ASSERT_TRUE(boxes.run.ok()) << boxes.run.Transcript();
  ASSERT_EQ(boxes.pages.size(), 1u);
  const auto& b = boxes.pages[0];
  EXPECT_GT(b.urx - b.llx, 5 * (b.ury - b.lly)) << "on its side";
  EXPECT_GE(b.llx, 100);
  EXPECT_LE(b.urx, 200);
  EXPECT_GE(b.lly, 300 - 12);
  EXPECT_LE(b.ury, 300 + 88);
}

TEST_F(ProcsetTest, BoldWidthsFollowTheStrokeWidth) {
  struct Case {
    const char* setup;
    double width, repeats;
  } cases[] = {
      {"0.5 _sbld", 1, 2},
      {"3 _sbld", 3, 4},
      {"/_bld 2 def /_blds 0.25 def 3 _sbld", 6, 2.5},
      {"/_blds 0.1 def 2 _sbld", 2, 2},
  };
  for (const Case& c : cases) {
    auto run = RunForOutput(ProcsetJob(std::string(c.setup) + " _blda = _bldsa = count =\n"));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    EXPECT_EQ(Numbers(run.out), (std::vector<double>{c.width, c.repeats, 0})) << c.setup;
  }
}

// The bold helper paints once and strokes the outline; where the outline cannot be had (a font
// whose glyph procedure fails), it paints _bldsa more times, one unit further right each time.
TEST_F(ProcsetTest, BoldFallsBackToRepeatedPaintsOneUnitApart) {
  const char* badFont =
      "/QvzBad << /FontType 3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
      " /Encoding StandardEncoding /BuildChar {nosuchglyphproc} >> definefont pop\n";
  struct Case {
    const char* font;
    const char* expected;
  } cases[] = {
      {"20 /Helvetica SF", "1 [100 ] 100 200 0"},
      {"20 /QvzBad SF", "4 [100 101 102 103 ] 100 200 0"},
  };
  for (const Case& c : cases) {
    std::string body = std::string(badFont) + c.font +
                       " /_bldsa 3 def /cnt 0 def /xs [] def\n"
                       "100 200 M (A) {pop /cnt cnt 1 add def /xs [xs aload pop a pop] def} _bldp\n"
                       "cnt =only ( ) print ([) print xs {cvi =only ( ) print} forall (] ) print"
                       " a exch cvi =only ( ) print cvi =only ( ) print count =\n";
    auto run = RunForOutput(ProcsetJob(body));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    EXPECT_EQ(Trimmed(run.out), c.expected) << c.font;
  }
}

// Each show procedure paints, leaves the stack clean, and the bold and outline ones paint more or
// less than a plain show of the same text.
TEST_F(ProcsetTest, ShowProceduresPaintTheText) {
  struct Case {
    const char* show;
    long dark = 0;
  } cases[] = {{"(MH) _T"}, {"(MH) BT"}, {"(MH) 1 TO"}, {"(MH) 1 BTO"}, {"(MH) TT"}, {"(MH) BTT"},
               {"(MH) t"},  {"(MH) SBWMark"}};
  for (Case& c : cases) {
    std::string body = std::string("<< /PageSize [200 100] >> setpagedevice /iRes 72 def 4 _sbld\n") +
                       "100 /Helvetica SF 10 10 M " + c.show + " count 0 ne {nosuchcount} if showpage\n";
    auto render = RenderPostScript(ProcsetJob(body), 72);
    ASSERT_TRUE(render.run.ok()) << c.show << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u) << c.show;
    c.dark = render.pages[0].CountDark();
    EXPECT_GT(c.dark, 100) << c.show;
  }
  long plain = cases[0].dark;
  EXPECT_GT(cases[1].dark, plain + 200) << "BT";
  EXPECT_LT(cases[2].dark, plain / 2) << "TO";
  EXPECT_GT(cases[3].dark, cases[2].dark + 200) << "BTO";
  EXPECT_EQ(cases[4].dark, plain) << "TT";
  EXPECT_EQ(cases[5].dark, cases[1].dark) << "BTT";
  EXPECT_EQ(cases[6].dark, plain) << "t";
  EXPECT_EQ(cases[7].dark, plain) << "SBWMark";
}

// Where each show procedure leaves the current point (relative to the start and to the width of
// the text at 10 points).
TEST_F(ProcsetTest, ShowProceduresAdvanceAsTheirOperatorsDo) {
  struct Case {
    const char* code;
    double dx, dy;  // from (10, 20), minus the text's width when `plain` is set
    bool plain;
  } cases[] = {
      {"(AB) 10 20 MS", 0, 0, true},
      {"(AB) [100 0] 10 20 MSx", 100, 0, false},
      {"(AB) [100 5 0 0] 10 20 MSxy", 100, 5, false},
      {"10 20 M (AB) [30 0] Tx", 30, 0, false},
      {"10 20 M (AB) [30 7 1 1] Txy", 31, 8, false},
      {"10 20 M (AB) _T", 0, 0, true},
      {"10 20 M (AB) t", 0, 0, true},
      {"10 20 M (AB) SBWMark", 0, 0, true},
      {"10 20 M (AB) WMarkT", 0, 0, true},
  };
  for (const Case& c : cases) {
    std::string body = std::string("10 /Helvetica SF ") + c.code + " a 20 sub exch 10 sub " +
                       (c.plain ? "(AB) stringwidth pop sub " : "") + "= = count =\n";
    auto run = RunForOutput(ProcsetJob(body));
    ASSERT_TRUE(run.ok()) << c.code << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), 3u) << c.code;
    EXPECT_NEAR(v[0], c.dx, 1e-4) << c.code;
    EXPECT_NEAR(v[1], c.dy, 1e-4) << c.code;
    EXPECT_EQ(v[2], 0) << c.code;
  }
}

// _getscale gives device pixels of the job's resolution per user unit, whatever the interpreter's
// own resolution; slwmark sets a width in those pixels.
TEST_F(ProcsetTest, GetscaleMeasuresUserUnitsInJobPixels) {
  struct Case {
    const char* setup;
    double scale;
  } cases[] = {
      {"/iRes 600 def 72 600 div dup scale", 1},
      {"/iRes 600 def 72 600 div dup scale 2 2 scale", 2},
      {"72 300 div dup scale", 1},
      {"/iRes 600 def 72 600 div dup scale 30 rotate -1 1 scale 3 3 scale", 3},
      {"/iRes 300 def", 300.0 / 72.0},
      {"/iRes 600 def 72 600 div dup scale 0.5 2 scale", 1},
  };
  for (const Case& c : cases) {
    for (int dpi : {72, 150}) {
      std::string body = std::string(c.setup) + " _getscale = 3 slwmark currentlinewidth = count =\n";
      velq::test::ScratchDir dir("getscale");
      ASSERT_TRUE(velq::test::WriteFileBytes(dir / "job.ps", ProcsetJob(body)));
      auto run = velq::test::RunGhostscript({"-sDEVICE=nullpage", "-r" + std::to_string(dpi)}, dir / "job.ps");
      ASSERT_TRUE(run.ok()) << run.Transcript();
      auto v = Numbers(run.out);
      ASSERT_EQ(v.size(), 3u) << c.setup;
      EXPECT_NEAR(v[0], c.scale, 1e-4) << c.setup << " at " << dpi;
      EXPECT_NEAR(v[1], 3 / c.scale, 1e-4) << c.setup << " at " << dpi;
      EXPECT_EQ(v[2], 0) << c.setup;
    }
  }
}

TEST_F(ProcsetTest, SlwmarkLineIsThatManyPixelsWide) {
  // A 120 x 120 pixel page at 600 dpi, drawn in the page setup's units and then at 200%: the line
  // runs from y 59 to 62 pixels.
  std::string body =
      "<< /PageSize [14.4 14.4] >> setpagedevice /iRes 600 def 72 600 div dup scale 2 2 scale\n"
      "3 slwmark 0 setlinecap n 0 30.25 M 60 30.25 L s showpage\n";  // edges on pixel boundaries
  velq::test::GsOptions options;
  options.args = {"-dNOINTERPOLATE"};
  auto render = RenderPostScript(ProcsetJob(body), 600, false, options);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  EXPECT_EQ(render.pages[0].CountDark(60, 0, 61, 120), 3);
}

// --- The re-encoding resource --------------------------------------------------------------

TEST_F(ProcsetTest, ReencodeResourceWorksOnItsOwn) {
  std::string body = CoreResource(PSRES_REENCODE) +
                     "LATENC length = LATENC 0 get =\n"
                     "LATENC /_Helvetica /Helvetica reencode\n"
                     "/_Helvetica findfont dup /Encoding get /E exch def /CharStrings get"
                     " /Helvetica findfont /CharStrings get eq =\n"
                     "0 0 1 255 {dup E exch get exch 1 add LATENC exch get ne {1 add} if} for =\n"
                     "/_Helvetica findfont /FID known = count =\n";
  auto run = RunForOutput("%!PS\n" + body);
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"257", "0", "true", "0", "true", "0"}));
}

TEST_F(ProcsetTest, ReencodeResourceKeepsTheProcsetsVector) {
  std::string body = "/L1 LATENC def\n" + CoreResource(PSRES_REENCODE) + "LATENC L1 eq = count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"true", "0"}));
}

TEST_F(ProcsetTest, LatencIsTheSameInEveryResourceThatCarriesIt) {
  auto main = RunForOutput(ProcsetJob("LATENC ==\n"));
  auto eps = RunForOutput(ProcsetJob("LATENC ==\n", true));
  auto own = RunForOutput("%!PS\n" + CoreResource(PSRES_REENCODE) + "LATENC ==\n");
  ASSERT_TRUE(main.ok() && eps.ok() && own.ok()) << main.Transcript() << eps.Transcript() << own.Transcript();
  EXPECT_GT(main.out.size(), 1000u);
  EXPECT_EQ(eps.out, main.out);
  EXPECT_EQ(own.out, main.out);
}

// LATENC against independent tables: the printable ASCII codes are StandardEncoding's but for
// the two quotes, 161-255 are ISOLatin1Encoding's, the rest as the driver's vector lists them;
// and every name it gives is a glyph of the printer's Helvetica.
TEST_F(ProcsetTest, LatencNamesTheWindowsLatin1Glyphs) {
  const char* low = "grave acute circumflex tilde macron breve dotaccent dieresis ring cedilla hungarumlaut ogonek "
                    "caron dotlessi fi fl Lslash lslash Zcaron zcaron minus";
  const char* high = ".notdef .notdef .notdef quotesinglbase florin quotedblbase ellipsis dagger daggerdbl "
                     "circumflex perthousand Scaron guilsinglleft OE .notdef .notdef .notdef .notdef quoteleft "
                     "quoteright quotedblleft quotedblright bullet endash emdash tilde trademark scaron "
                     "guilsinglright oe .notdef .notdef Ydieresis .notdef";
  std::string body = std::string("/V LATENC def\n") +
                     "(low) = 1 1 21 {V exch get =} for 22 1 32 {V exch get /.notdef ne {(bad) =} if} for\n"
                     "(ascii) = 32 1 126 {dup 39 eq 1 index 96 eq or {pop} {dup 1 add V exch get"
                     " exch StandardEncoding exch get ne {(bad) =} if} ifelse} for V 40 get = V 97 get =\n"
                     "(high) = 128 1 161 {V exch get =} for\n"
                     "(latin) = 162 1 256 {dup V exch get exch 1 sub ISOLatin1Encoding exch get ne {(bad) =} if} for\n"
                     "(glyphs) = /Helvetica findfont /CharStrings get /G exch def"
                     " 1 1 256 {V exch get dup /.notdef eq {pop} {G exch known not {(missing) =} if} ifelse} for\n"
                     "count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  std::string expected = std::string("low ") + low + " ascii quotesingle grave high " + high + " latin glyphs 0";
  std::string got;
  for (const std::string& w : Words(run.out)) got += (got.empty() ? "" : " ") + (w[0] == '/' ? w.substr(1) : w);
  EXPECT_EQ(got, expected);
}

TEST_F(ProcsetTest, MapChPutsTheVectorFromItsFirstCode) {
  std::string body = CoreResource(PSRES_REENCODE) +
                     "StandardEncoding 256 array copy dup [65 /X /Y] MapCh eq =\n"
                     "StandardEncoding 256 array copy [65 /X /Y] MapCh dup 64 get = dup 65 get = dup 66 get ="
                     " 67 get = count =\n";
  auto run = RunForOutput("%!PS\n" + body);
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"true", "at", "X", "Y", "C", "0"}));
}

// The calls as the text code writes them: re-encode a printer font with LATENC, select it with
// MF, and show Windows Latin 1 bytes; and the Type 1 header's own use of LATENC.
TEST_F(ProcsetTest, ReencodedFontShowsWindowsLatin1Text) {
  std::string body = CoreResource(PSRES_REENCODE) +
                     "LATENC /_Helvetica /Helvetica reencode\n"
                     "[12 0 0 12 0 0]/_Helvetica MF 72 700 M (caf\\351 na\\357ve \\226 \\205 \\200x) _T showpage\n";
  auto text = ExtractText(ProcsetJob(body));
  ASSERT_TRUE(text.ok()) << text.Transcript();
  EXPECT_NE(text.out.find("caf\xC3\xA9"), std::string::npos) << text.out;      // e acute
  EXPECT_NE(text.out.find("na\xC3\xAFve"), std::string::npos) << text.out;     // i dieresis
  EXPECT_NE(text.out.find("\xE2\x80\x93"), std::string::npos) << text.out;     // en dash
  EXPECT_NE(text.out.find("\xE2\x80\xA6"), std::string::npos) << text.out;     // ellipsis
  EXPECT_EQ(text.out.find("\xE2\x82\xAC"), std::string::npos) << text.out;     // 128 is not the euro

  std::string header =
      "10 dict begin /Encoding 256 array def 0 1 255 { Encoding exch dup LATENC exch 1 add get"
      " dup 0 eq { pop /.notdef } if put }for\n"
      "Encoding 0 get = Encoding 233 get = Encoding 128 get = end count =\n";
  auto run = RunForOutput(ProcsetJob(header));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"grave", "eacute", ".notdef", "0"}));
}

}  // namespace
}  // namespace velq::pscore::test
