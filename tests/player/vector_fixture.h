// Journals of vector drawing for the player's tests: pages of path records with their pens,
// brushes and clips, played over the recording printer, and the drawing calls of the trace.
#pragma once

#include <string>
#include <vector>

#include "player/objects.h"
#include "tests/player/player_fixture.h"

namespace velq::test {

// A filled path of absolute 28.4 points; flags 0x0B close it.
inline JPathRecord FilledPath(uint32_t brush, std::vector<std::array<int32_t, 2>> points, uint8_t subpathFlags = 0x0B) {
  JPathRecord p;
  p.flags = 2;
  p.brush = brush;
  p.path.subpaths.push_back({subpathFlags, std::move(points)});
  return p;
}

// A rectangle in whole device units as 28.4 corners, clockwise from the top left.
inline std::vector<std::array<int32_t, 2>> RectPoints(int32_t l, int32_t t, int32_t r, int32_t b) {
  return {{16 * l, 16 * t}, {16 * r, 16 * t}, {16 * r, 16 * b}, {16 * l, 16 * b}};
}

class VectorTest : public PlayerTest {
 protected:
  // The drawing calls of the trace: paths, blits and the escape 15210, without their PDEV's number.
  std::vector<std::string> Drawing() const {
    std::vector<std::string> out;
    for (std::string line : Lines()) {
      if (line.rfind("ddi StrokePath", 0) != 0 && line.rfind("ddi FillPath", 0) != 0 &&
          line.rfind("ddi StrokeAndFillPath", 0) != 0 && line.rfind("ddi BitBlt", 0) != 0 &&
          line.rfind("ddi Escape 15210", 0) != 0)
        continue;
      const size_t at = line.find(" pdev=");
      if (at != std::string::npos) line.erase(at, line.find(' ', at + 1) - at);
      out.push_back(line);
    }
    return out;
  }
  // The path of the first path-drawing call of the trace, "none" without one.
  std::string DrawnPath() const {
    for (const std::string& l : Drawing()) {
      const size_t at = l.find(" path={");
      if (at != std::string::npos && l.rfind("ddi BitBlt", 0) != 0) return l.substr(at + 6, l.find('}', at) - at - 5);
    }
    return "none";
  }
  // One page of the records that fill adds; the play's error code.
  template <typename Fill>
  int32_t PlayPage(Fill fill) {
    ClearTrace();
    JournalBuilder b = Builder();
    b.BeginPage();
    fill(b);
    b.EndPage();
    return Play(Write(b.Build()));
  }
};

// A journal loaded as the program loads it (file, trailer, tables) with the recording printer's DC
// and the object caches, for tests that call the record readers one by one.
class LoadedJournalTest : public VectorTest {
 protected:
  void Load(const ByteVec& bytes) {
    path_ = Write(bytes);
    g_.lpszJournal = path_.c_str();
    g_.hJournal = velq::player::jfOpenFile(&g_, path_.c_str(), FALSE);
    if (g_.iError == 0) velq::player::CheckJournalTrailer(&g_);
    if (g_.iError == 0) velq::player::LoadJournal(&g_);
    ASSERT_EQ(g_.iError, 0) << g_.errorRule;
    g_.hdc = CreateDCW(u"winspool", u"P", nullptr, nullptr);
    ASSERT_NE(g_.hdc, nullptr);
    velq::player::InitMRUCaches(&g_);
  }
  // The objects, the DC, its clip and the journal of Load.
  void ReleaseLoaded() {
    velq::player::DeleteMRUObjects(&g_);
    velq::player::CleanUpHashTables(&g_);
    if (g_.hdc != nullptr) DeleteDC(g_.hdc);
    g_.hdc = nullptr;
    if (g_.hrgnClip != nullptr) DeleteObject(static_cast<HGDIOBJ>(g_.hrgnClip));
    g_.hrgnClip = nullptr;
    velq::player::jfCloseFile(g_.hJournal);
  }
  void TearDown() override {
    ReleaseLoaded();
    VectorTest::TearDown();
  }

  std::string path_;
  velq::player::PlayerGlobals g_;
};

}  // namespace velq::test
