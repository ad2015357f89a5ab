// The halftone resources under Ghostscript: the fourteen spot functions (50-63) by value and as
// installed screens, the screen resource (9) as the core formats it, and the model's threshold
// cell as the threshold halftone that the page setup installs.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/psl2data.h"
#include "pscore/output/formatter.h"
#include "tests/pscore/fixtures/procset_fixture.h"

namespace velq::pscore::test {
namespace {

// A 1-bit page from the pbmraw device: true where black.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<bool> black;
  bool At(int x, int y) const { return black[static_cast<size_t>(y) * width + x]; }
  long Count(int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) ? 1 : 0;
    return n;
  }
  // Changes between neighbours along the rows of a region: many for dispersed dots.
  long Transitions(int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0 + 1; x < x1; ++x) n += At(x, y) != At(x - 1, y) ? 1 : 0;
    return n;
  }
};

bool ParsePbm(const std::string& bytes, Bitmap* b) {
  if (bytes.size() < 3 || bytes.compare(0, 2, "P4") != 0) return false;
  size_t pos = 2;
  long numbers[2] = {0, 0};
  for (long& value : numbers) {
    while (pos < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else {
        ++pos;
      }
    }
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])))
      value = value * 10 + (bytes[pos++] - '0');
  }
  ++pos;
  b->width = static_cast<int>(numbers[0]);
  b->height = static_cast<int>(numbers[1]);
  size_t rowBytes = (static_cast<size_t>(b->width) + 7) / 8;
  if (b->width <= 0 || b->height <= 0 || bytes.size() < pos + rowBytes * b->height) return false;
  b->black.assign(static_cast<size_t>(b->width) * b->height, false);
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      auto byte = static_cast<unsigned char>(bytes[pos + y * rowBytes + x / 8]);
      b->black[static_cast<size_t>(y) * b->width + x] = (byte >> (7 - x % 8)) & 1;
    }
  return true;
}

// Renders a one-page job to a 1-bit raster (halftoned).
bool RenderBitmap(const std::string& job, int dpi, Bitmap* b, std::string* transcript) {
  velq::test::ScratchDir dir("halftone");
  if (!velq::test::WriteFileBytes(dir / "job.ps", job)) return false;
  auto run = velq::test::RunGhostscript(
      {"-sDEVICE=pbmraw", "-r" + std::to_string(dpi), "-sOutputFile=" + (dir / "page.pbm")}, dir / "job.ps");
  *transcript = run.Transcript();
  return run.ok() && ParsePbm(velq::test::ReadFileBytes(dir / "page.pbm"), b);
}

double Euclid(double x, double y) {
  double ax = std::fabs(x), ay = std::fabs(y);
  if (ax + ay <= 1) return 1 - (x * x + y * y);
  return (ax - 1) * (ax - 1) + (ay - 1) * (ay - 1) - 1;
}

double Finer(double v) {
  double t = (3 * v + 1) / 2;
  return 2 * (t - std::floor(t)) - 1;
}

// The spot functions whose values follow from a formula.
struct SpotCase {
  int id;
  std::function<double(double, double)> f;
};
const std::vector<SpotCase>& FormulaSpots() {
  static const std::vector<SpotCase> cases = {
      {50, [](double x, double y) { return 1 - (x * x + y * y); }},
      {52, Euclid},
      {53,
       [](double x, double y) {
         double s = std::fabs(x) + std::fabs(y);
         if (s <= 0.75) return 1 - (x * x + y * y);
         if (s <= 1.25) return 1 - (0.85 * std::fabs(x) + std::fabs(y));
         return (std::fabs(x) - 1) * (std::fabs(x) - 1) + (std::fabs(y) - 1) * (std::fabs(y) - 1) - 1;
       }},
      {54, [](double x, double y) { return x * x + y * y - 1; }},
      {55, [](double x, double y) { return x * x + 0.9 * y * y - 1; }},
      {56, [](double x, double y) { return (0.8 * std::fabs(x) + std::fabs(y)) / 2; }},
      {57, [](double x, double y) { return 1 - std::sqrt(x * x + 0.625 * y * y); }},
      {58, [](double x, double y) { return std::fmin(x * x, y * y); }},
      {59, [](double x, double y) { return std::fmin(1.0, std::fmax(x * x, y * y)); }},
      {60, [](double x, double) { return x * x; }},
      {63, [](double x, double y) { return Euclid(Finer(x), Finer(y)); }},
  };
  return cases;
}

// Chosen clear of the boundaries where the Euclidean dots jump (|x| + |y| = 0.75, 1, 1.25).
const double kGrid[] = {-1, -0.9, -0.6, -0.37, -0.2, 0, 0.13, 0.31, 0.47, 0.66, 0.83, 1};

// Prints the spot function's value at every grid point, x outer, y inner.
std::string GridJob(int id) {
  std::string grid;
  for (double v : kGrid) grid += std::to_string(v) + " ";
  return "%!PS\n" + CoreResource(id) + "/sp _QvzSpot def /g [" + grid +
         "] def\n"
         "g {g {1 index exch sp = } forall pop} forall count =\n";
}

TEST_F(ProcsetTest, SpotFunctionsFollowTheirFormulas) {
  for (const SpotCase& c : FormulaSpots()) {
    auto run = RunForOutput(GridJob(c.id));
    ASSERT_TRUE(run.ok()) << c.id << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), std::size(kGrid) * std::size(kGrid) + 1) << c.id;
    size_t k = 0;
    for (double x : kGrid)
      for (double y : kGrid) {
        EXPECT_NEAR(v[k], c.f(x, y), 2e-4) << "spot " << c.id << " at " << x << ", " << y;
        ++k;
      }
    EXPECT_EQ(v.back(), 0) << c.id;
  }
}

// The table-driven and random functions: values in -1..1; the cosine dot falls from 1 at the
// centre to -1 at the corners as x2 + y2 grows; the dispersed dot gives the 256 cell positions
// 256 different levels k / 256.
TEST_F(ProcsetTest, TableAndRandomSpotFunctionsStayInRange) {
  {
    auto run = RunForOutput(GridJob(51));
    ASSERT_TRUE(run.ok()) << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), std::size(kGrid) * std::size(kGrid) + 1);
    std::vector<std::pair<double, double>> byRadius;
    size_t k = 0;
    for (double x : kGrid)
      for (double y : kGrid) byRadius.push_back({x * x + y * y, v[k++]});
    std::sort(byRadius.begin(), byRadius.end());
    EXPECT_NEAR(byRadius.front().second, 1, 1e-6);
    EXPECT_NEAR(byRadius.back().second, -1, 1e-6);
    for (size_t i = 1; i < byRadius.size(); ++i) {
      if (byRadius[i].first > byRadius[i - 1].first + 1e-9) {
        EXPECT_LE(byRadius[i].second, byRadius[i - 1].second + 1e-9) << "at r2 " << byRadius[i].first;
      }
    }
  }
  {
    std::string job = "%!PS\n" + CoreResource(61) + "/sp _QvzSpot def 500 {0.3 -0.4 sp =} repeat count =\n";
    auto run = RunForOutput(job);
    ASSERT_TRUE(run.ok()) << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), 501u);
    std::set<double> distinct(v.begin(), v.end() - 1);
    EXPECT_GT(distinct.size(), 400u);
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      EXPECT_GE(v[i], -1);
      EXPECT_LE(v[i], 1);
    }
  }
  {
    std::string job = "%!PS\n" + CoreResource(62) +
                      "/sp _QvzSpot def 0 1 15 {0 1 15 {1 index 2 mul 1 add 16 div 1 sub"
                      " exch 2 mul 1 add 16 div 1 sub sp 256 mul =} for pop} for count =\n";
    auto run = RunForOutput(job);
    ASSERT_TRUE(run.ok()) << run.Transcript();
    auto v = Numbers(run.out);
    ASSERT_EQ(v.size(), 257u);
    std::set<int> levels;
    for (size_t i = 0; i < 256; ++i) {
      EXPECT_NEAR(v[i], std::round(v[i]), 1e-3);
      levels.insert(static_cast<int>(std::lround(v[i])));
    }
    EXPECT_EQ(levels.size(), 256u);
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 255);
  }
}

// Each spot function installed as the page setup does it ("F 10 div A 10 div _QvzSpot setscreen"
// with 16-pixel cells) prints three grey bands with the coverage their levels ask for, and the
// dispersed dot breaks a mid grey into far more pieces than the round dots do.
TEST_F(ProcsetTest, SpotFunctionsScreenGreyLevels) {
  const double greys[] = {0.25, 0.5, 0.75};
  std::vector<long> transitions(64, 0);
  for (int id = PSRES_SPOT_FIRST; id <= PSRES_SPOT_LAST; ++id) {
    std::string job = "%!PS\n<< /PageSize [216 72] >> setpagedevice\n" + CoreResource(id) +
                      "62 10 div 0 10 div _QvzSpot setscreen\n"
                      "0.25 setgray 0 0 72 72 rectfill 0.5 setgray 72 0 72 72 rectfill"
                      " 0.75 setgray 144 0 72 72 rectfill showpage\n";
    Bitmap b;
    std::string transcript;
    ASSERT_TRUE(RenderBitmap(job, 100, &b, &transcript)) << id << transcript;
    ASSERT_EQ(b.width, 300);
    for (int band = 0; band < 3; ++band) {
      int x0 = band * 100;
      double coverage = static_cast<double>(b.Count(x0 + 2, 2, x0 + 98, 98)) / (96.0 * 96.0);
      EXPECT_NEAR(coverage, 1 - greys[band], 0.06) << "spot " << id << " grey " << greys[band];
    }
    transitions[id] = b.Transitions(102, 2, 198, 98);
  }
  EXPECT_GT(transitions[62], 3 * transitions[50]);
  EXPECT_GT(transitions[62], 3 * transitions[52]);
  EXPECT_GT(transitions[63], transitions[52]) << "the finer grid";
}

std::string Binary(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  size_t n = FormatBinary(nullptr, 0, format, args);
  std::string out(n, '\0');
  FormatBinary(out.data(), n, format, again);
  va_end(again);
  va_end(args);
  return out;
}

// Resource 9 as the core writes it, formatted with F, A, F, A (tenths), in text and in binary
// number tokens, over the halftone types it meets: a type-1 halftone gets the frequency, angle and
// spot function; the other types below 6 are replaced by a new type-1 halftone; from 6 on the
// halftone stays.
TEST_F(ProcsetTest, ScreenResourceInstallsFrequencyAngleAndSpotFunction) {
  std::string format = CoreResource(PSRES_SCREEN);
  ASSERT_FALSE(format.empty());
  struct Case {
    const char* before;
    int type;  // of the halftone after
  } cases[] = {
      {"30 0 {pop pop 0} setscreen", 1},
      {"<< /HalftoneType 3 /Width 2 /Height 2 /Thresholds <4080C0FF> >> sethalftone", 1},
      {"<< /HalftoneType 6 /Width 2 /Height 2 /Thresholds <4080C0FF> 0 () /SubFileDecode filter >> sethalftone", 6},
      {"<< /HalftoneType 10 /Xsquare 2 /Ysquare 2 /Thresholds <4080C0FF4080C0FF> >> sethalftone", 10},
  };
  for (bool binary : {false, true}) {
    char text[2048];
    size_t n = FormatString(text, sizeof text, format.c_str(), 600, 450, 600, 450);
    ASSERT_LT(n, sizeof text);
    std::string screen = binary ? Binary(format.c_str(), 600, 450, 600, 450) : std::string(text, n);
    ASSERT_EQ(screen.find('%'), std::string::npos);
    for (const Case& c : cases) {
      std::string job = "%!PS\n" + CoreResource(52) + c.before + "\n" + screen +
                        "\ncurrenthalftone dup /HalftoneType get = dup /HalftoneType get 1 eq"
                        " {dup /Frequency get = dup /Angle get = /SpotFunction get _QvzSpot eq =} {pop} ifelse"
                        " count =\n";
      auto run = RunForOutput(job);
      ASSERT_TRUE(run.ok()) << c.before << run.Transcript();
      std::vector<std::string> expected =
          c.type == 1 ? std::vector<std::string>{"1", "60.0", "45.0", "true", "0"}
                      : std::vector<std::string>{std::to_string(c.type), "0"};
      EXPECT_EQ(Words(run.out), expected) << (binary ? "binary: " : "") << c.before;
    }
  }
}

// The model's 12 x 12 threshold cell, installed as the page setup writes it (the bytes in
// hexadecimal), covers each grey level with exactly the pixels whose thresholds lie above it.
TEST_F(ProcsetTest, ThresholdCellPrintsTheLevelsItWasChosenFor) {
  std::string hex;
  for (BYTE t : XliHalftoneThresholds) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", t);
    hex += two;
  }
  const double greys[] = {0.1, 0.25, 0.5, 0.75, 0.9};
  std::string job = "%!PS\n<< /PageSize [240 48] >> setpagedevice\n"
                    "<< /HalftoneType 3 /Width 12 /Height 12 /Thresholds <" +
                    hex + "> >> sethalftone\r\n";
  for (int i = 0; i < 5; ++i) {
    job += std::to_string(greys[i]) + " setgray " + std::to_string(48 * i) + " 0 48 48 rectfill\n";
  }
  job += "showpage\n";
  Bitmap b;
  std::string transcript;
  ASSERT_TRUE(RenderBitmap(job, 72, &b, &transcript)) << transcript;
  ASSERT_EQ(b.width, 240);
  ASSERT_EQ(b.height, 48);
  for (int i = 0; i < 5; ++i) {
    double level = greys[i] * 255;
    long above = 0, aboveLoose = 0;
    for (BYTE t : XliHalftoneThresholds) {
      above += t > level + 1 ? 1 : 0;
      aboveLoose += t > level - 1 ? 1 : 0;
    }
    long black = b.Count(48 * i, 0, 48 * i + 48, 48);  // 16 whole cells
    EXPECT_GE(black, 16 * above) << "grey " << greys[i];
    EXPECT_LE(black, 16 * aboveLoose) << "grey " << greys[i];
  }
}

}  // namespace
}  // namespace velq::pscore::test
