// Page geometry on a synthetic measurer with round numbers: a side and its logical pages are
// printable 1,000 x 1,400 at 100 dpi with margins of 50 (paper 1,100 x 1,500), and the
// job-finishing record is written field by field into the context.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "player/geometry.h"
#include "player/player.h"

namespace velq::test {

// Sets one field of a context's job-finishing record by its name.
inline void SetJobFinishField(player::PlayerGlobals& g, std::string_view name, uint32_t value) {
  for (const journal::Field& f : journal::layout::kJobFinish) {
    if (f.name != name) continue;
    for (uint8_t i = 0; i < f.width; ++i) g.JobFinish[f.offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return;
  }
  ADD_FAILURE() << "no field " << name;
}

// A side of the synthetic measurer.
inline player::PhysicalPage SyntheticSide(bool landscape = false) {
  player::PhysicalPage p{};
  p.wOrientation = landscape ? 2 : 1;
  p.iPrintableX = landscape ? 1400 : 1000;
  p.iPrintableY = landscape ? 1000 : 1400;
  p.iPaperX = landscape ? 1500 : 1100;
  p.iPaperY = landscape ? 1100 : 1500;
  p.iResolutionX = p.iResolutionY = 100;
  p.rcMargins = {50, 50, 50, 50};
  p.wDuplex = 1;
  return p;
}

class GeometryTest : public ::testing::Test {
 protected:
  void Set(std::string_view name, uint32_t value) { SetJobFinishField(g_, name, value); }
  static player::PhysicalPage Side(bool landscape = false) { return SyntheticSide(landscape); }
  static player::LogicalPage Page(int32_t printableX = 1000, int32_t printableY = 1400, int32_t margin = 50) {
    player::LogicalPage lp{};
    lp.wOrientation = printableX > printableY ? 2 : 1;
    lp.iPrintableX = printableX;
    lp.iPrintableY = printableY;
    lp.iPaperX = printableX + 2 * margin;
    lp.iPaperY = printableY + 2 * margin;
    lp.iResolutionX = lp.iResolutionY = 100;
    lp.rcMargins = {margin, margin, margin, margin};
    return lp;
  }
  // Origin and extent of a page's viewport: "x,y wxh".
  static std::string Viewport(const player::LogicalPage& lp) {
    return std::to_string(lp.iViewportOrgX) + "," + std::to_string(lp.iViewportOrgY) + " " +
           std::to_string(lp.iViewportExtX) + "x" + std::to_string(lp.iViewportExtY);
  }
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  player::PlayerGlobals g_;
};

}  // namespace velq::test
