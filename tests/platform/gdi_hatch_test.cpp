// Hatch brushes at the driver: realised on demand with the standard hatch surfaces and the
// two-colour table {0: background, 1: hatch colour}, once per PDEV and background colour, and
// again for a new PDEV after ResetDCW.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/gdimods/draw_fixture.h"

namespace {

using velq::test::DrawTest;

// The rows of "fmt1:8x8:AA/BB/..." (8 bytes), or none.
std::vector<unsigned> Rows(const std::string& bits) {
  std::vector<unsigned> rows;
  const std::string head = "fmt1:8x8:";
  // Another format or size gives an empty vector, which DrawsStyle rejects by its row count.
  if (bits.rfind(head, 0) != 0) return rows;
  // Each step covers two hex digits and a slash: "AA/BB" gives 0xAA at offset 0 and 0xBB at offset
  // 3. The bound keeps a lone last digit from being read as a row.
  for (size_t i = head.size(); i + 1 < bits.size(); i += 3) rows.push_back(std::strtoul(bits.substr(i, 2).c_str(), nullptr, 16));
  return rows;
}

// A bit that leaves the row on one side comes back on the other, as in a repeating tile: 0x01
// turns into 0x80. The mask cuts off what the left shift pushes past eight bits.
unsigned RotateRight(unsigned v) { return ((v >> 1) | (v << 7)) & 0xFFu; }
unsigned RotateLeft(unsigned v) { return ((v << 1) | (v >> 7)) & 0xFFu; }
// v & (v - 1) removes the lowest set bit, so 0x10 leaves 0 while 0x18 leaves 0x10. Zero would pass
// that test and is excluded first.
bool OneBit(unsigned v) { return v && !(v & (v - 1)); }

// Whether 8 rows (top first, leftmost pixel in the high bit, 1 = hatch line) draw the style.
bool DrawsStyle(ULONG style, const std::vector<unsigned>& r) {
  if (r.size() != 8) return false;
  int full = 0;
  for (unsigned v : r) full += v == 0xFF;
  // Follows one pixel from row to row, to the right for down and to the left otherwise, as in
  // 0x80, 0x40 and so on to 0x01. Row 7 is compared with row 0, so the line must also join across
  // the edge of the tile.
  auto lines = [&](bool down) {
    for (int y = 0; y < 8; ++y)
      if (!OneBit(r[y]) || r[(y + 1) % 8] != (down ? RotateRight(r[y]) : RotateLeft(r[y]))) return false;
    return true;
  };
  switch (style) {
    case HS_HORIZONTAL:
      for (unsigned v : r)
        if (v != 0xFF && v != 0) return false;
      return full == 1;
    case HS_VERTICAL:
      for (unsigned v : r)
        if (v != r[0]) return false;
      return OneBit(r[0]);
    case HS_FDIAGONAL:
      return lines(true);
    case HS_BDIAGONAL:
      return lines(false);
    // One row is solid and the other seven share a single bit, such as 0x08. If all rows were
    // solid, other would stay 0 and the count of full rows would be 8, so both final conditions
    // fail.
    case HS_CROSS: {
      unsigned other = 0;
      for (unsigned v : r)
        if (v != 0xFF) other = v;
      for (unsigned v : r)
        if (v != 0xFF && v != other) return false;
      return full == 1 && OneBit(other);
    }
    default: {  // HS_DIAGCROSS: each row two bits moving apart, or one where they cross
      for (unsigned v : r) {
        int n = __builtin_popcount(v);
        if (n < 1 || n > 2) return false;
      }
      return true;
    }
  }
}

TEST_F(DrawTest, TheSixHatchesAreRealisedWithTheStandardSurfacesAndTheirPalettes) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  // Without a pen the rectangles arrive as FillPath, and no pen brush adds a realisation to the
  // count.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  ASSERT_NE(SetBkColor(hdc, 0x00FFFF), CLR_INVALID);
  for (ULONG style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
    SCOPED_TRACE("hatch " + std::to_string(style));
    HBRUSH b = CreateHatchBrush(static_cast<int>(style), 0xFF0000);
    SelectObject(hdc, b);
    ClearTrace();
    ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
    ASSERT_TRUE(Rectangle(hdc, 50, 0, 90, 40));  // the realisation is kept
    const auto realised = LinesOf("ddi RealizeBrush ");
    ASSERT_EQ(realised.size(), 1u);
    const std::string prefix = "ddi RealizeBrush pdev=1 hatch:" + std::to_string(style) + " ";
    EXPECT_EQ(realised[0].rfind(prefix, 0), 0u) << realised[0];
    EXPECT_EQ(Field(realised[0], "pal"), "[00FFFF FF0000]");
    EXPECT_EQ(Field(realised[0], "mask"), "NULL");
    EXPECT_TRUE(DrawsStyle(style, Rows(Field(realised[0], "bits")))) << Field(realised[0], "bits");
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Call(draws[0]), "FillPath");
    // The text from "hatch:" to the end of the realisation line must appear again as the brush of
    // the draw call, which ties the drawing to that very realisation.
    const std::string brush = " brush=" + realised[0].substr(realised[0].find("hatch:")) + " org=";
    EXPECT_NE(draws[0].find(brush), std::string::npos) << draws[0];
    // Another background colour is another translation table.
    SetBkColor(hdc, 0x000080);
    ClearTrace();
    ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
    ASSERT_EQ(LinesOf("ddi RealizeBrush ").size(), 1u);
    EXPECT_EQ(Field(LinesOf("ddi RealizeBrush ")[0], "pal"), "[000080 FF0000]");
    // Restores the background that the next style's palette check expects, then takes the brush
    // out of the DC so that it is no longer selected when it is deleted.
    SetBkColor(hdc, 0x00FFFF);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
  }
}

TEST_F(DrawTest, ObjectsSelectedAcrossResetDcAreRealisedOnceMoreForTheNewPdevOnly) {
  HDC hdc = Open();
  ASSERT_NE(hdc, nullptr);
  HBRUSH b = CreateHatchBrush(HS_CROSS, 0x0000FF);
  const LOGBRUSH lb{BS_HATCHED, 0x00FF00, HS_VERTICAL};
  // A geometric pen paints with a brush of its own, here a vertical hatch, so one rectangle needs
  // two realisations.
  HPEN pen = ExtCreatePen(PS_GEOMETRIC, 3, &lb, 0, nullptr);
  SelectObject(hdc, b);
  SelectObject(hdc, pen);
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
  EXPECT_EQ(LinesOf("ddi RealizeBrush pdev=1 ").size(), 2u);  // the brush and the pen's brush
  const DEVMODEW dm = Devmode(u"Again");
  ASSERT_EQ(ResetDCW(hdc, &dm), hdc);
  ClearTrace();
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
  ASSERT_TRUE(Rectangle(hdc, 0, 0, 40, 40));
  EXPECT_EQ(LinesOf("ddi RealizeBrush pdev=2 ").size(), 2u);
  // Together with the count above this shows that both realisations were for PDEV 2, none for the
  // old one, and that the second rectangle reused them.
  EXPECT_EQ(LinesOf("ddi RealizeBrush ").size(), 2u);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0].rfind("ddi StrokeAndFillPath pdev=2 ", 0), 0u);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  DeleteObject(pen);
}

}  // namespace
