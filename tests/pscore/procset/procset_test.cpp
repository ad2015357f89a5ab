// The main procset (resources 1 and 2) under Ghostscript: its names, the encapsulated variant,
// the page procedures, the page geometry of set_sm and snpx, the path helpers and the small
// utilities.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/pscore/fixtures/procset_fixture.h"

namespace velq::pscore::test {
namespace {

using velq::test::Raster;
using velq::test::RenderPostScript;

// The resource is run bare, without ProcsetJob, so what it leaves open can be measured: the
// dictionary stack must be one deeper afterwards and the dictionary on top must be the procset's
// own. Code that follows the resource in a job relies on this to find the short names.
TEST_F(ProcsetTest, ResourcesOpenWithTheirHeaderLineAndLeaveTheirDictionaryOpen) {
  struct Case {
    int id;
    const char* dict;
  } cases[] = {{PSRES_PROCSET, "QVZ_PS_97"}, {PSRES_PROCSET_EPS, "QVZ_EPS_97"}};
  for (const Case& c : cases) {
    std::string text = CoreResource(c.id);
    std::string header = std::string("%%BeginResource: procset ") + c.dict + "\n";
    EXPECT_EQ(text.compare(0, header.size(), header), 0) << c.id;
    // The first countdictstack stays on the operand stack while the resource runs, and exch sub
    // then turns the two depths into a difference, expected to be 1. An operand left behind by the
    // resource would upset that subtraction or the closing count, which must print 0.
    std::string job = "countdictstack\n" + text + "countdictstack exch sub = currentdict " + c.dict +
                      " eq = " + c.dict + " maxlength 100 ge = count =\n";
    auto run = RunForOutput(job);
    ASSERT_TRUE(run.ok()) << run.Transcript();
    EXPECT_EQ(Words(run.out), (std::vector<std::string>{"1", "true", "true", "0"})) << c.id;
  }
}

// Every name the procset promises, and the short names bound to the right operators.
TEST_F(ProcsetTest, DefinesEveryNameAndBindsTheShortNames) {
  // A name added to the procset has to be added here by hand to be covered. The list asks for
  // presence alone; the pairs below it also fix what a name is bound to.
  const char* names[] = {
      "bd", "ld", "ed", "cdd", "a", "c", "d", "e", "f", "tr", "gr", "gs", "j", "L", "M", "n", "cp", "rm", "rlt",
      "sl", "sd", "s", "t", "aw", "im", "$origff", "MS", "MSx", "MSxy", "SF", "MF", "CM", "SM", "B", "CB", "PP",
      "PC", "EA", "L2if", "#C", "fPP", "in_form", "ph", "pw", "py", "px", "nup_scale", "snpx", "doForm",
      "startpage", "ejrs", "rsej", "RS", "SS", "addfontnm", "flushfonts", "VF", "_SIF", "_SVF", "_RF", "_ita",
      "_bld", "_blds", "_blda", "_bldsa", "_sbld", "_T", "Tx", "Txy", "WMarkO", "TO", "SBWMark", "WMarkT", "TT",
      "BT", "BTO", "BTT", "_getscale", "slwmark", "colspCIE_A", "colspCIE_ABC", "select_cspace", "min", "max",
      "lvsh", "cont", "set_sm", "LATENC"};
  // The left name must hold the very object that systemdict holds under the right one. A procedure
  // such as {show} would behave alike but fail the eq test.
  const char* shortNames[][2] = {
      {"cdd", "countdictstack"}, {"a", "currentpoint"}, {"c", "curveto"},   {"d", "dup"},
      {"e", "eofill"},           {"f", "fill"},         {"tr", "translate"}, {"gr", "grestore"},
      {"gs", "gsave"},           {"j", "setlinejoin"},  {"L", "lineto"},     {"M", "moveto"},
      {"n", "newpath"},          {"cp", "closepath"},   {"rm", "rmoveto"},   {"rlt", "rlineto"},
      {"sl", "setlinewidth"},    {"sd", "setdash"},     {"s", "stroke"},     {"t", "show"},
      {"aw", "awidthshow"},      {"im", "imagemask"},   {"$origff", "findfont"}, {"_T", "show"},
      {"Tx", "xshow"},           {"Txy", "xyshow"}};
  for (bool eps : {false, true}) {
    std::string dict = eps ? "QVZ_EPS_97" : "QVZ_PS_97";
    std::string body;
    // The name is pushed first as a string and known consumes just the dictionary and the key. The
    // string is then popped when the name exists and printed when it does not, so the output
    // carries failures alone and the message below can name them.
    for (const char* n : names) body += "(" + std::string(n) + ") " + dict + " /" + n + " known {pop} {=} ifelse\n";
    for (auto& p : shortNames) {
      body += dict + " /" + p[0] + " get systemdict /" + p[1] + " get eq not {(" + p[0] + ") =} if\n";
    }
    // Each label is printed without a newline directly before its value, so label and value form
    // one word, such as fPP=false. These are the defaults in force straight after loading, before
    // a job has redefined them.
    body += "(fPP=) print fPP = (in_form=) print in_form = (nup_scale=) print nup_scale = (px=) print px =\n"
            "(L2if=) print L2if = (_ita=) print _ita = (count=) print count =\n";
    auto run = RunForOutput(ProcsetJob(body, eps));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    EXPECT_EQ(Words(run.out), (std::vector<std::string>{"fPP=false", "in_form=false", "nup_scale=1", "px=0",
                                                        "L2if=true", "_ita=0.309017", "count=0"}))
        << (eps ? "encapsulated: " : "") << "names missing or wrongly bound:\n"
        << run.out;
  }
}

// Each dictionary entry as "name value" text, by name.
std::map<std::string, std::string> Entries(const std::string& dict, bool eps) {
  // forall pushes key and value; exch brings the key up to be printed with =only, and ==only then
  // writes the value in full syntax, procedures included. One entry takes one line, which the
  // parsing below depends on. forall gives no useful order, hence the map.
  std::string body = dict + " {exch =only ( ) print ==only (\\n) print} forall\n";
  auto run = RunForOutput(ProcsetJob(body, eps));
  // EXPECT rather than ASSERT, because the fatal assertions of GoogleTest return without a value
  // and so cannot be used in a function that returns one. After a failed run the map may be empty
  // or partial, and the caller has to allow for that.
  EXPECT_TRUE(run.ok()) << run.Transcript();
  std::map<std::string, std::string> entries;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    // The cut is at the first blank because a printed procedure contains blanks of its own. Lines
    // with no blank are not entries and are passed over.
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string value = line.substr(blank + 1);
    // Procedures that mention their own dictionary would differ between the variants by that name
    // alone, so it is brought to one spelling before comparing. The 10 is the length of the
    // searched name, and the loop ends because the replacement does not contain it.
    for (size_t at; (at = value.find("QVZ_EPS_97")) != std::string::npos;) value.replace(at, 10, "QVZ_PS_97");
    entries[line.substr(0, blank)] = value;
  }
  return entries;
}

TEST_F(ProcsetTest, EncapsulatedProcsetDiffersOnlyInItsPageFormAndFontListProcedures) {
  auto main = Entries("QVZ_PS_97", false);
  auto eps = Entries("QVZ_EPS_97", true);
  // Without this floor an empty or truncated listing would let the loop below pass having compared
  // little or nothing.
  ASSERT_GT(main.size(), 80u);
  // The values are spelled as Ghostscript's == prints them. The dashes in --pop-- mark an operator
  // object, so this entry also requires the procedure to have been bound; an unbound one would
  // print as {pop}.
  std::map<std::string, std::string> expected = {{"doForm", "{}"},     {"startpage", "{}"}, {"ejrs", "{}"},
                                                 {"rsej", "{}"},       {"flushfonts", "{}"},
                                                 {"addfontnm", "{--pop--}"}};
  for (auto& [name, value] : main) {
    if (name == "fntnm") continue;  // the main procset's font list, unused by the other
    auto it = eps.find(name);
    ASSERT_NE(it, eps.end()) << name;
    if (expected.count(name)) {
      EXPECT_EQ(it->second, expected[name]) << name;
      // The main procset must hold something else under this name. Otherwise an entry could stay
      // in the expected list after the two variants had become equal.
      EXPECT_NE(value, it->second) << name << " does something in the main procset";
    } else {
      EXPECT_EQ(it->second, value) << name;
    }
  }
}

// startpage, rsej and ejrs against fPP and fNUpDone: the pages shown, and whether the page's
// gsave was undone, told by the grey level that startpage's gsave kept (0.7) against the one set
// on the page (0.3) and the one showpage leaves (0).
TEST_F(ProcsetTest, PageEndShowsAndRestoresInItsOrder) {
  // The rows with fPP false and fNUpDone 1 tell the two procedures apart. rsej restores and then
  // shows, so showpage's reset leaves grey 0; ejrs shows first and the restore then brings back
  // 0.7. With fPP true no row returns to 0.7, so the order makes no difference to the grey.
  struct Case {
    const char* proc;
    bool perPage;
    int nupDone;
    int pages;
    double grey;
  } cases[] = {
      {"rsej", false, 0, 0, 0.7}, {"ejrs", false, 0, 0, 0.7}, {"rsej", true, 0, 0, 0.3},
      {"ejrs", true, 0, 0, 0.3},  {"rsej", false, 1, 1, 0.0}, {"ejrs", false, 1, 1, 0.7},
      {"rsej", true, 1, 1, 0.0},  {"ejrs", true, 1, 1, 0.0},
  };
  for (const Case& c : cases) {
    // fPP is defined ahead of startpage so that the start and the end of the page see the same
    // value. fNUpDone is set just before the page end. The two setgray calls on either side of
    // startpage give the saved and the current state different greys.
    std::string body = std::string(c.perPage ? "/fPP true def\n" : "") + "0.7 setgray startpage 0.3 setgray\n" +
                       "/fNUpDone " + std::to_string(c.nupDone) + " def " + c.proc +
                       " (grey=) print currentgray = (count=) print count =\n";
    std::string where = std::string(c.proc) + (c.perPage ? " fPP" : "") + " fNUpDone " + std::to_string(c.nupDone);
    auto run = RunForOutput(ProcsetJob(body));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    auto words = Words(run.out);
    ASSERT_EQ(words.size(), 2u) << where << "\n" << run.out;
    // The word reads like grey=0.7, and substr(5) drops the five characters of its label.
    EXPECT_NEAR(std::stod(words[0].substr(5)), c.grey, 1e-6) << where;
    EXPECT_EQ(words[1], "count=0") << where;
    // The same body runs a second time to count pages, since the first run yields printed text.
    // The page is tiny and the resolution low because the number of pages is what matters, and
    // zero is a valid result.
    auto render = RenderPostScript(ProcsetJob("<< /PageSize [20 20] >> setpagedevice\n" + body), 10);
    ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
    EXPECT_EQ(static_cast<int>(render.pages.size()), c.pages) << where;
  }
}

// fNUpDone 1 and in_form true are the settings under which the main procset would show a page and
// draw its form. Here the grey must still be 0.3 after both page ends, and the count of 0 shows
// that addfontnm consumed its operand.
TEST_F(ProcsetTest, EncapsulatedPageProceduresShowNothingAndKeepTheState) {
  std::string body =
      "<< /PageSize [20 20] >> setpagedevice 0.7 setgray startpage 0.3 setgray /fNUpDone 1 def rsej ejrs\n"
      "/in_form true def doForm /F1 addfontnm flushfonts currentgray = count =\n";
  auto run = RunForOutput(ProcsetJob(body, true));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Words(run.out), (std::vector<std::string>{"0.3", "0"}));
  auto render = RenderPostScript(ProcsetJob(body, true), 10);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  EXPECT_TRUE(render.pages.empty());
}

// The mean position, in default user space (points, y up), of the pixels whose channel c is
// high and whose other channels are low. False when there are none.
bool Centroid(const Raster& r, int c, double* x, double* y) {
  // One pixel is taken as one point, so the result is in points only for a raster rendered at 72
  // dpi.
  double sx = 0, sy = 0;
  long n = 0;
  for (int j = 0; j < r.height; ++j) {
    for (int i = 0; i < r.width; ++i) {
      // White paper is high in every channel, so a high value in channel c is not enough; the
      // other two must be low as well. Blended edge pixels between the two limits are left out.
      bool on = r.Channel(i, j, c) > 200;
      for (int o = 0; o < 3; ++o) {
        if (o != c && r.Channel(i, j, o) > 100) on = false;
      }
      if (!on) continue;
      sx += i + 0.5;
      // Rows count downwards from the top while user space counts upwards, and the half moves to
      // the pixel's centre. On a 300 high page row 72 gives 300 - 72 - 0.5 = 227.5.
      sy += r.height - j - 0.5;
      ++n;
    }
  }
  // Leaves before dividing by zero; the outputs are then not written, so a caller must test the
  // result first.
  if (n == 0) return false;
  *x = sx / static_cast<double>(n);
  *y = sy / static_cast<double>(n);
  return true;
}

// set_sm on a 200 x 300 point page with the cell 10, 20, 180 x 260 and a 160 x 160 page image:
// where the user-space points (5, 5) (red marker at the origin) and (42, 2) (blue marker on the
// x axis) land. Portrait puts the origin at the image's top-left corner with y down, mirror at
// its top-right; landscape at its bottom-left with x up, mirrored landscape at its bottom-right.
// Rotations turn about the image's centre; scale position 1 scales about the cell's centre.
TEST_F(ProcsetTest, SetSmPlacesThePageImage) {
  // In the first row the image is centred in the cell: its left edge is 10 + (180 - 160) / 2 = 20
  // and its top 280 - (260 - 160) / 2 = 230. The red marker lands at (20 + 5, 230 - 5) = (25, 225)
  // and the blue at (62, 228). Its centre is (100, 150), so half a turn takes (25, 225) to (175,
  // 75).
  struct Case {
    int land, mirror, rotation, scalePos, scale;
    double ox, oy, xx, xy;
  } cases[] = {
      {0, 0, 0, 0, 100, 25, 225, 62, 228},       // portrait: top-left, x right
      {0, 1, 0, 0, 100, 175, 225, 138, 228},     // mirrored: top-right, x left
      {1, 0, 0, 0, 100, 25, 75, 22, 112},        // landscape: bottom-left, x up
      {1, 1, 0, 0, 100, 175, 75, 178, 112},      // mirrored landscape: bottom-right, x up
      {0, 0, 180, 0, 100, 175, 75, 138, 72},     // upside down
      {0, 0, 90, 0, 100, 175, 225, 178, 188},    // a quarter turn: top-right, x down
      {0, 1, 90, 0, 100, 25, 225, 22, 188},      // mirrored quarter turn
      {1, 0, 270, 0, 100, 175, 75, 138, 72},     // landscape turned three quarters
      {0, 0, 0, 1, 50, 67.5, 162.5, 86, 164},    // half size about the cell's centre
      {0, 0, 0, 0, 50, 22.5, 227.5, 41, 229},    // half size about the origin
      {1, 1, 90, 1, 50, 112.5, 182.5, 94, 184},  // all at once
      {1, 0, 0, 1, 50, 67.5, 137.5, 66, 156},
  };
  for (const Case& c : cases) {
    char line[160];
    // set_sm takes its operands in the reverse of the struct's order: scale position, scale,
    // rotation, mirror, landscape, then the cell and the image size. A new field must be placed
    // with care, as all are plain integers and a swap would compile.
    std::snprintf(line, sizeof line, "%d %d %d %d %d 10 20 180 260 160 160 set_sm\n", c.scalePos, c.scale,
                  c.rotation, c.mirror, c.land);
    // The page size has to be set before set_sm, because setpagedevice resets the matrix and would
    // discard the placement. The red square spans 0 to 10 and the blue one 40 to 44 by 0 to 4,
    // which puts their centres at (5, 5) and (42, 2). A leftover operand runs the undefined name
    // nosuchcount, and the error fails the run.
    std::string body = std::string("<< /PageSize [200 300] >> setpagedevice\n") + line +
                       "1 0 0 setrgbcolor 0 0 10 10 rectfill 0 0 1 setrgbcolor 40 0 4 4 rectfill\n"
                       "count 0 ne {nosuchcount} if showpage\n";
    auto render = RenderPostScript(ProcsetJob(body), 72, true);
    ASSERT_TRUE(render.run.ok()) << line << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u) << line;
    double ox = 0, oy = 0, xx = 0, xy = 0;
    ASSERT_TRUE(Centroid(render.pages[0], 0, &ox, &oy)) << line;
    ASSERT_TRUE(Centroid(render.pages[0], 2, &xx, &xy)) << line;
    EXPECT_NEAR(ox, c.ox, 1.0) << line;
    EXPECT_NEAR(oy, c.oy, 1.0) << line;
    EXPECT_NEAR(xx, c.xx, 1.0) << line;
    EXPECT_NEAR(xy, c.xy, 1.0) << line;
  }
}

// Width 160 and height 170 differ here, unlike in the placement test, so that exchanging iw and ih
// would show. The brackets execute the names and gather their values in one array, printed in the
// order written.
TEST_F(ProcsetTest, SetSmDefinesItsArgumentsByName) {
  std::string body =
      "1 150 90 1 0 10 20 180 260 160 170 set_sm\n"
      "[scl_coord scl rot mir land px py pw ph iw ih page_height] {=} forall count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  EXPECT_EQ(Numbers(run.out), (std::vector<double>{1, 150, 90, 1, 0, 10, 20, 180, 260, 160, 170, 180, 0}));
}

// snpx under translations, scales, rotation and mirror at 72 and 300 dpi: the origin lands half
// a quarter pixel before a device pixel boundary (device position + 0.25 is whole), moves by at
// most half a pixel, the current point is the origin and the matrix's linear part is kept.
TEST_F(ProcsetTest, SnpxSnapsTheOriginToTheDeviceGrid) {
  const char* setups[] = {
      "10.3 20.6 translate 0.37 dup scale",
      "-3.1 5.5 translate",
      "100.25 200.25 translate",
      "50 50 translate 30 rotate 0.5 0.7 scale 13.13 -7.77 translate",
      "300 400 translate -1 1 scale 0.12 dup scale 17 17 translate",
  };
  for (const char* setup : setups) {
    for (int dpi : {72, 300}) {
      // transform leaves y on top, so y is defined before x. The origin's device position is taken
      // on both sides of snpx, and a, which is currentpoint, is read after it; an error there
      // would mean that snpx had set no current point.
      std::string body = std::string(setup) +
                         " 0 0 transform /dyB exch def /dxB exch def /mB matrix currentmatrix def snpx\n"
                         "0 0 transform /dyA exch def /dxA exch def a /cy exch def /cx exch def\n"
                         "/mA matrix currentmatrix def\n"
                         "[dxB dyB dxA dyA cx cy] {=} forall mB {=} forall mA {=} forall count =\n";
      velq::test::ScratchDir dir("snpx");
      ASSERT_TRUE(velq::test::WriteFileBytes(dir / "job.ps", ProcsetJob(body)));
      // Ghostscript is started directly because the resolution varies and the device grid depends
      // on it. The nullpage device suffices, as everything checked is printed as numbers.
      auto run = velq::test::RunGhostscript({"-sDEVICE=nullpage", "-r" + std::to_string(dpi)}, dir / "job.ps");
      ASSERT_TRUE(run.ok()) << run.Transcript();
      auto v = Numbers(run.out);
      // Six coordinates, two matrices of six numbers and the final count make 19. The matrices
      // therefore start at indices 6 and 12, and the count is at 18.
      ASSERT_EQ(v.size(), 19u) << run.out;
      double dxBefore = v[0], dyBefore = v[1], dxAfter = v[2], dyAfter = v[3], cx = v[4], cy = v[5];
      const double* before = &v[6];
      const double* after = &v[12];
      std::string where = std::string(setup) + " at " + std::to_string(dpi);
      EXPECT_NEAR(cx, 0, 1e-3) << where;
      EXPECT_NEAR(cy, 0, 1e-3) << where;
      // A device position of 42.75 passes, since 42.75 + 0.25 is whole.
      for (double d : {dxAfter, dyAfter}) EXPECT_NEAR(d + 0.25, std::round(d + 0.25), 2e-3) << where;
      EXPECT_LE(std::fabs(dxAfter - dxBefore), 0.5 + 1e-3) << where;
      EXPECT_LE(std::fabs(dyAfter - dyBefore), 0.5 + 1e-3) << where;
      // The first four matrix elements are the linear part. The last two hold the translation,
      // which snapping is meant to change, so they are not compared.
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(after[k], before[k], 1e-5) << where;
      EXPECT_EQ(v[18], 0) << where;
    }
  }
}

// The path helpers, read back with pathforall.
TEST_F(ProcsetTest, PathHelpersBuildTheirPathsInOrder) {
  // B and CB take width, height, x, y: 20 30 50 60 runs from (50, 60) to (50 + 20, 60 + 30) = (70,
  // 90). PP and PC take their points followed by a count and must draw them in the order written,
  // although the last point is nearest the top of the stack. A count of 0 adds nothing to the
  // path.
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"20 30 50 60 B", "m 50 60 l 70 60 l 70 90 l 50 90"},
      {"20 30 50 60 CB", "m 50 60 l 70 60 l 70 90 l 50 90 cp"},
      {"10 10 M 100 10 10 100 100 100 3 PP", "m 10 10 l 100 10 l 10 100 l 100 100"},
      {"10 10 M 1 2 3 4 5 6 7 8 9 10 11 12 2 PC", "m 10 10 c 1 2 3 4 5 6 c 7 8 9 10 11 12"},
      {"10 10 M 0 PP", "m 10 10"},
  };
  for (const Case& c : cases) {
    // pathforall calls one of four procedures for each segment. astore collects the pushed
    // coordinates in order, two for a move or line and six for a curve. They are rounded because
    // they come back through the inverse matrix as reals. The bar separates the last segment from
    // the operand count.
    std::string body = std::string("n ") + c.path +
                       " {(m ) print 2 array astore {round cvi =only ( ) print} forall}"
                       " {(l ) print 2 array astore {round cvi =only ( ) print} forall}"
                       " {(c ) print 6 array astore {round cvi =only ( ) print} forall}"
                       " {(cp) print ( ) print} pathforall (|) print count =\n";
    auto run = RunForOutput(ProcsetJob(body));
    ASSERT_TRUE(run.ok()) << c.path << run.Transcript();
    std::string out = run.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    EXPECT_EQ(out, std::string(c.expected) + " |0") << c.path;
  }
}

TEST_F(ProcsetTest, ClipRectangleLimitsThePaint) {
  std::string body =
      "<< /PageSize [100 100] >> setpagedevice n 20 30 50 60 CB n 0 0 100 100 rectfill showpage\n";
  auto render = RenderPostScript(ProcsetJob(body), 72);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  const Raster& r = render.pages[0];
  // The first count fixes the painted area, the second its place. User y from 60 to 90 becomes
  // rows 10 to 40 in a raster whose rows run down from the top.
  EXPECT_EQ(r.CountDark(), 20L * 30L);
  EXPECT_EQ(r.CountDark(50, 100 - 90, 70, 100 - 60), 20L * 30L);
}

TEST_F(ProcsetTest, FormIsDrawnInTheDefaultSpaceAtTheNupScale) {
  std::string form =
      "<< /PageSize [200 200] >> setpagedevice\n"
      "/QVZ_Form << /FormType 1 /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]"
      " /PaintProc {pop 0 0 100 100 rectfill} >> def\n"
      "/nup_scale 0.5 def 100 80 translate 3 3 scale\n";
  // The 100 x 100 form at scale 0.5 covers 50 x 50 pixels at the page's lower left, untouched by
  // the translate and scale set before it. The unit square does follow them: 3 x 3 = 9 pixels
  // starting at (100, 80), which is why 9 is added to the total in both cases.
  struct Case {
    bool inForm;
    long dark;
  } cases[] = {{false, 0}, {true, 50L * 50L}};
  for (const Case& c : cases) {
    // after the form, a unit square at the user origin shows that the matrix was kept
    std::string body = form + (c.inForm ? "/in_form true def\n" : "") +
                       "doForm count 0 ne {nosuchcount} if 0 0 1 1 rectfill showpage\n";
    auto render = RenderPostScript(ProcsetJob(body), 72);
    ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u);
    const Raster& r = render.pages[0];
    EXPECT_EQ(r.CountDark(), c.dark + 9) << c.inForm;
    EXPECT_EQ(r.CountDark(0, 150, 50, 200), c.dark) << "at the page's origin";
    EXPECT_EQ(r.CountDark(100, 200 - 83, 103, 200 - 80), 9) << "the unit square after the form";
  }
}

TEST_F(ProcsetTest, SmallUtilities) {
  // The number given to EA is the last index, so 3 EA fills G0 to G3, and the array stays on the
  // stack for the code that follows. ed takes the value before the name, while ld gives a name the
  // current value of another. SF with 12 scales the font's 0.001 matrix to 0.012. CM stores the
  // matrix in cmtx, and SM must bring it back after the scale and rotation.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"10 array 3 EA ==", "[/G0 /G1 /G2 /G3 null null null null null null]"},
      {"/Encoding 256 array 4 EA 5 1 255 {1 index exch /.notdef put} for def"
       " [Encoding 0 get Encoding 4 get Encoding 5 get Encoding 255 get] ==",
       "[/G0 /G4 /.notdef /.notdef]"},
      {"3 #C userdict /#copies get =", "3"},
      {"3 7 min = 3 7 max = -2 -5 min = -2 -5 max =", "3\n7\n-5\n-2"},
      {"12 /Helvetica SF currentfont /FontMatrix get ==", "[0.012 0.0 0.0 0.012 0.0 0.0]"},
      {"[1000 0 500 1000 0 0] /Helvetica MF currentfont /FontMatrix get ==", "[1.0 0.0 0.5 1.0 0.0 0.0]"},
      {"<< /PageSize [200 200] >> setpagedevice CM 2 3 scale 45 rotate cmtx == SM matrix currentmatrix ==",
       "[1.0 0.0 0.0 -1.0 0.0 200.0]\n[1.0 0.0 0.0 -1.0 0.0 200.0]"},
      {"5 /x ed x = /y /x ld y =", "5\n5"},
      {"RS SS count =", "0"},
  };
  for (const Case& c : cases) {
    auto run = RunForOutput(ProcsetJob(std::string(c.code) + "\n"));
    ASSERT_TRUE(run.ok()) << c.code << run.Transcript();
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(out, c.expected) << c.code;
  }
}

// lvsh and cont as numbers (clamped to 0..1) and as the transfer function that the document
// setup builds from them.
TEST_F(ProcsetTest, LevelAndContrastAdjustValues) {
  // The expected values follow lvsh = x + (n - 50) / 100 and cont = x + (x - 0.5) (n - 50) / 100,
  // so 50 is neutral for both. 0.9 80 lvsh gives 1.2, clamped to 1, and 0.8 100 cont gives 0.8 +
  // 0.3 x 0.5 = 0.95. Below 50, cont pulls values towards 0.5.
  struct Case {
    const char* code;
    double expected;
  } cases[] = {
      {"0.5 60 lvsh", 0.6},  {"0.5 50 lvsh", 0.5},  {"0.9 80 lvsh", 1.0},  {"0.1 20 lvsh", 0.0},
      {"0.8 100 cont", 0.95}, {"0.2 100 cont", 0.05}, {"0.9 150 cont", 1.0}, {"0.5 0 cont", 0.5},
      {"0.2 0 cont", 0.35},   {"0.0 0 cont", 0.25},
  };
  std::string body;
  for (const Case& c : cases) body += std::string(c.code) + " =\n";
  body += "count =\n";
  auto run = RunForOutput(ProcsetJob(body));
  ASSERT_TRUE(run.ok()) << run.Transcript();
  auto v = Numbers(run.out);
  ASSERT_EQ(v.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(v[i], cases[i].expected, 1e-5) << cases[i].code;
  EXPECT_EQ(v.back(), 0);

  // The brackets build a procedure that runs the adjustment and then the transfer function already
  // in force, so that one is kept. exec is fetched with load because a bare exec inside the
  // brackets would run at once.
  std::string page =
      "<< /PageSize [20 20] >> setpagedevice\n"
      "[{60 lvsh 100 cont 50 lvsh} /exec load currenttransfer /exec load] cvx settransfer\n"
      "0.5 setgray 0 0 20 20 rectfill showpage\n";
  auto render = RenderPostScript(ProcsetJob(page), 20);
  ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
  ASSERT_EQ(render.pages.size(), 1u);
  // 0.5 -> 0.6 -> 0.6 + 0.5 x 0.1 = 0.65
  EXPECT_NEAR(render.pages[0].Grey(5, 5), 0.65 * 255, 3);
}

// select_cspace: the colour spaces that sg/g and sco/r set, the spaces colspA and colspABC name,
// and that the procedures land in the procset's dictionary, not in the one on top.
TEST_F(ProcsetTest, SelectCspaceChoosesTheColourProcedures) {
  // Selection 0 is the one whose columns disagree: r and sco set grey, yet colspABC still names
  // DeviceRGB. Selections 1 and 2 give the same colour spaces here.
  struct Case {
    int n;
    const char* grey;
    const char* rgb;
    const char* a;
    const char* abc;
  } cases[] = {
      {3, "/CIEBasedA", "/CIEBasedABC", "/CIEBasedA", "/CIEBasedABC"},
      {0, "/DeviceGray", "/DeviceGray", "/DeviceGray", "/DeviceRGB"},
      {1, "/DeviceGray", "/DeviceRGB", "/DeviceGray", "/DeviceRGB"},
      {2, "/DeviceGray", "/DeviceRGB", "/DeviceGray", "/DeviceRGB"},
  };
  for (bool eps : {false, true}) {
    std::string dict = eps ? "QVZ_EPS_97" : "QVZ_PS_97";
    for (const Case& c : cases) {
      std::string body = std::to_string(c.n) +
                         " select_cspace\n"
                         "0.5 g currentcolorspace 0 get == 0.5 sg currentcolorspace 0 get ==\n"
                         "1 0 0 r currentcolorspace 0 get == 1 0 0 sco currentcolorspace 0 get ==\n"
                         "colspA 0 get == colspABC 0 get ==\n" +
                         dict + " /sg known = userdict /sg known = count =\n";
      auto run = RunForOutput(ProcsetJob(body, eps));
      ASSERT_TRUE(run.ok()) << c.n << run.Transcript();
      EXPECT_EQ(Words(run.out), (std::vector<std::string>{c.grey, c.grey, c.rgb, c.rgb, c.a, c.abc, "true",
                                                          "false", "0"}))
          << dict << " " << c.n;
    }
  }
}

TEST_F(ProcsetTest, SelectCspaceColoursRenderAsAsked) {
  struct Case {
    // The greys of pure red, green and blue under selection 0 add up to 255 (74 + 154 + 27), as
    // weights that keep white at white must. Selection 3 goes through a CIE-based conversion
    // instead of straight to device values, hence its wider tolerances.
    int n;
    const char* colour;
    int r, g, b, tolerance;
  } cases[] = {
      {0, "1 0 0 r", 74, 74, 74, 2},      {0, "0 1 0 r", 154, 154, 154, 2}, {0, "0 0 1 r", 27, 27, 27, 2},
      {0, "0.5 g", 128, 128, 128, 2},     {1, "1 0 0 r", 255, 0, 0, 1},     {1, "0 0.5 1 r", 0, 128, 255, 2},
      {3, "1 1 1 r", 255, 255, 255, 8},   {3, "0 0 0 r", 0, 0, 0, 8},       {3, "1 g", 255, 255, 255, 8},
      {3, "0.5 g", 128, 128, 128, 10},    {3, "1 0 0 r", 240, 40, 10, 30}, {3, "0 1 0 r", 10, 240, 40, 30},
  };
  for (const Case& c : cases) {
    std::string body = "<< /PageSize [20 20] >> setpagedevice " + std::to_string(c.n) + " select_cspace " +
                       c.colour + " 0 0 20 20 rectfill showpage\n";
    auto render = RenderPostScript(ProcsetJob(body), 20, true);
    ASSERT_TRUE(render.run.ok()) << render.run.Transcript();
    ASSERT_EQ(render.pages.size(), 1u);
    const Raster& r = render.pages[0];
    std::string where = std::to_string(c.n) + " select_cspace " + c.colour;
    EXPECT_NEAR(r.Channel(5, 5, 0), c.r, c.tolerance) << where;
    EXPECT_NEAR(r.Channel(5, 5, 1), c.g, c.tolerance) << where;
    EXPECT_NEAR(r.Channel(5, 5, 2), c.b, c.tolerance) << where;
  }
}

}  // namespace
}  // namespace velq::pscore::test
