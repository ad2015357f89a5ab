// Engine colour translations: tables for indexed sources, conversions between RGB, BGR, bit-field
// and indexed palettes, and the palettes read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/errors.h"
#include "platform/engine/objects.h"
#include "tests/support/ddi_builders.h"

using namespace velq::plat;
using velq::test::PaletteBuilder;
using velq::test::XlateBuilder;

namespace {

// Checks colour translation objects: how they describe themselves, what single colours become, and
// which palettes they give back. PaletteBuilder makes the source and destination, XlateBuilder
// joins them, and XLATEOBJ_iXlate translates one value at a time. Indexed sources are expected to
// carry a table, while RGB, BGR and bit-field sources are computed on each call. Colours in RGB
// order have red in the low byte, and a result in an indexed palette is a position, so the order
// of these entries matters.
const std::vector<ULONG> kDeviceColours = {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF0000u};  // black, white, red, blue

TEST(EngineXlate, TranslatesAnIndexedSourceThroughATable) {
  const std::vector<ULONG> src = {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x123456u};
  XlateBuilder xlo = XlateBuilder::TableToRgb(src);
  XLATEOBJ* x = xlo.get();
  EXPECT_EQ(x->flXlate, XO_TABLE);
  EXPECT_EQ(x->iSrcType, PAL_INDEXED);
  EXPECT_EQ(x->iDstType, PAL_RGB);
  ASSERT_EQ(x->cEntries, src.size());
  EXPECT_EQ(std::vector<ULONG>(x->pulXlate, x->pulXlate + x->cEntries), src);
  EXPECT_EQ(XLATEOBJ_iXlate(x, 5), 0x123456u);
  // There are six entries, so 5 is the last valid index. An index past the end gives all ones
  // instead of reading beyond the table.
  EXPECT_EQ(XLATEOBJ_iXlate(x, 6), 0xFFFFFFFFu);  // outside the source palette

  // Into an indexed device palette each source colour takes the nearest device colour.
  PaletteBuilder from = PaletteBuilder::Indexed({0x0000F0u, 0x101010u, 0xF0F0F0u, 0xFF0000u, 0x0000FFu});
  PaletteBuilder to = PaletteBuilder::Indexed(kDeviceColours);
  // The table holds indices into the device palette, not colours: 0x0000F0 is closest to red at 2,
  // 0x101010 to black at 0, and 0xF0F0F0 to white at 1.
  XlateBuilder nearest(from, to);
  EXPECT_EQ(nearest.get()->flXlate, XO_TABLE);
  EXPECT_EQ(std::vector<ULONG>(nearest.get()->pulXlate, nearest.get()->pulXlate + nearest.get()->cEntries),
            (std::vector<ULONG>{2, 0, 1, 3, 2}));

  // Identical palettes translate trivially.
  PaletteBuilder same = PaletteBuilder::Indexed(kDeviceColours);
  // The two palettes are separate objects with equal entries, so it is the contents that make the
  // translation trivial, not the handle.
  XlateBuilder trivial(to, same);
  EXPECT_EQ(trivial.get()->flXlate, XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(trivial.get(), 3), 3u);
}

TEST(EngineXlate, ConvertsColoursBetweenPaletteKinds) {
  struct Case {
    const char* name;
    // Function pointers let each case build its own palettes. The lambdas can convert to them
    // because they capture nothing; kDeviceColours has namespace scope.
    PaletteBuilder (*src)();
    PaletteBuilder (*dst)();
    ULONG in;
    // Widening a channel must take full to full: five-bit 31 becomes 0xFF, 1 becomes 0x08 and 16
    // becomes 0x84 rather than 0x80. Narrowing keeps the high bits: 0x80 gives 16, 32 and 16 in
    // 565, which is 0x8000 + 0x0400 + 0x0010 = 0x8410. The top byte of a BGR colour is ignored.
    ULONG out;
  } cases[] = {
      {"BGR to RGB", &PaletteBuilder::Bgr, &PaletteBuilder::Rgb, 0x0000FFu, 0xFF0000u},
      {"BGR to RGB", &PaletteBuilder::Bgr, &PaletteBuilder::Rgb, 0x00FF00u, 0x00FF00u},
      {"BGR to RGB", &PaletteBuilder::Bgr, &PaletteBuilder::Rgb, 0xFF0000u, 0x0000FFu},
      {"BGR to RGB", &PaletteBuilder::Bgr, &PaletteBuilder::Rgb, 0xFF000000u, 0u},
      {"RGB to BGR", &PaletteBuilder::Rgb, &PaletteBuilder::Bgr, 0x123456u, 0x563412u},
      {"RGB to RGB", &PaletteBuilder::Rgb, &PaletteBuilder::Rgb, 0x123456u, 0x123456u},
      {"555 to RGB", [] { return PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F); }, &PaletteBuilder::Rgb, 0x7C00u, 0x0000FFu},
      {"555 to RGB", [] { return PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F); }, &PaletteBuilder::Rgb, 0x001Fu, 0xFF0000u},
      {"555 to RGB", [] { return PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F); }, &PaletteBuilder::Rgb, 0x0001u, 0x080000u},
      {"555 to RGB", [] { return PaletteBuilder::Bitfields(0x7C00, 0x03E0, 0x001F); }, &PaletteBuilder::Rgb, 0x4210u, 0x848484u},
      {"RGB to 565", &PaletteBuilder::Rgb, [] { return PaletteBuilder::Bitfields(0xF800, 0x07E0, 0x001F); }, 0xFFFFFFu, 0xFFFFu},
      {"RGB to 565", &PaletteBuilder::Rgb, [] { return PaletteBuilder::Bitfields(0xF800, 0x07E0, 0x001F); }, 0x0000FFu, 0xF800u},
      {"RGB to 565", &PaletteBuilder::Rgb, [] { return PaletteBuilder::Bitfields(0xF800, 0x07E0, 0x001F); }, 0x808080u, 0x8410u},
      {"RGB to indexed", &PaletteBuilder::Rgb, [] { return PaletteBuilder::Indexed(kDeviceColours); }, 0x0000C0u, 2u},
      {"RGB to indexed", &PaletteBuilder::Rgb, [] { return PaletteBuilder::Indexed(kDeviceColours); }, 0xE0E0E0u, 1u},
      {"BGR to indexed", &PaletteBuilder::Bgr, [] { return PaletteBuilder::Indexed(kDeviceColours); }, 0x0000F0u, 3u},
  };
  for (const Case& c : cases) {
    PaletteBuilder src = c.src(), dst = c.dst();
    XlateBuilder xlo(src, dst);
    EXPECT_EQ(XLATEOBJ_iXlate(xlo.get(), c.in), c.out) << c.name << " of " << std::hex << c.in;
    // Only indexed sources have a table; a driver must call the translation for these.
    EXPECT_EQ(xlo.get()->pulXlate, nullptr) << c.name;
  }
}

// The channel masks of a bit-field source, found by translating single bits and runs of bits into
// RGB the way a driver probes a translation it has no palette for.
std::vector<ULONG> ProbeMasks(XLATEOBJ* xlo) {
  std::vector<ULONG> masks(3, 0);
  for (int bit = 0; bit < 24; ++bit) {
    const ULONG v = XLATEOBJ_iXlate(xlo, 1u << bit);
    // The bit belongs to no channel, such as bit 15 of a 555 source.
    if (v == 0) continue;
    // Bits are tried from the lowest up, so the first that gives a colour is the low end of a
    // mask, and the byte it lights names the channel.
    const int channel = (v & 0xFF) ? 0 : (v & 0xFF00) ? 1 : 2;
    const ULONG full = 0xFFu << (8 * channel);
    // Grows the run upward until the channel is full. For a 555 source, bit 0 lights blue, runs of
    // one to four bits stay below 0xFF, and five bits give 0xFF0000, so the mask is 0x001F.
    for (int len = 1; bit + len <= 32; ++len) {
      const ULONG run = ((1u << len) - 1) << bit;
      if (XLATEOBJ_iXlate(xlo, run) == full) {
        masks[channel] = run;
        // Moves to the last bit of the mask; the loop's own increment then starts at the next
        // channel, bit 5 in the 555 case.
        bit += len - 1;
        break;
      }
    }
  }
  return masks;
}

TEST(EngineXlate, BitFieldSourcesCanBeProbedForTheirMasks) {
  struct Case {
    FLONG r, g, b;
  } cases[] = {{0x7C00, 0x03E0, 0x001F}, {0xF800, 0x07E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF}, {0xFF, 0xFF00, 0xFF0000}};
  for (const Case& c : cases) {
    PaletteBuilder src = PaletteBuilder::Bitfields(c.r, c.g, c.b), dst = PaletteBuilder::Rgb();
    XlateBuilder xlo(src, dst);
    // Results are stored by channel, not by bit position, so the order is red, green, blue even
    // when red has the lowest bits, as in the last case. The probe relies on each mask being one
    // unbroken run.
    EXPECT_EQ(ProbeMasks(xlo.get()), (std::vector<ULONG>{c.r, c.g, c.b}));
  }
}

TEST(EngineXlate, GivesThePalettesBack) {
  PaletteBuilder indexed = PaletteBuilder::Indexed({1, 2, 3, 4, 5, 6});
  PaletteBuilder rgb = PaletteBuilder::Rgb();
  XlateBuilder xlo(indexed, rgb);
  ULONG buf[8] = {};
  // A count of zero with no buffer asks for the number of entries, so a caller can size its buffer
  // first.
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo.get(), XO_SRCPALETTE, 0, nullptr), 6u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo.get(), XO_SRCPALETTE, 4, buf), 4u);
  // The fifth value is still the initial zero, so a request for four wrote no more than four.
  EXPECT_EQ(std::vector<ULONG>(buf, buf + 5), (std::vector<ULONG>{1, 2, 3, 4, 0}));
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo.get(), XO_SRCPALETTE, 8, buf), 6u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(xlo.get(), XO_DESTPALETTE, 8, buf), 0u);  // RGB has no entries

  PaletteBuilder fields = PaletteBuilder::Bitfields(0xF800, 0x07E0, 0x001F);
  XlateBuilder toIndexed(fields, indexed);
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_SRCBITFIELDS, 3, buf), 3u);
  EXPECT_EQ(std::vector<ULONG>(buf, buf + 3), (std::vector<ULONG>{0xF800, 0x07E0, 0x001F}));
  // Bit fields come as all three masks or not at all, whereas a palette request may be cut short,
  // as the next check shows with 2 of 6 entries.
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_SRCBITFIELDS, 2, buf), 0u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_DESTPALETTE, 2, buf), 2u);
  // The destination is indexed and so has no masks to give.
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_DESTBITFIELDS, 3, buf), 0u);
  SetLastError(0);
  // Neither 0 nor 6 names a palette to read. As 0 is also the answer for a palette without
  // entries, only the error code tells the two apart.
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), 0, 8, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), 6, 8, buf), 0u);
}

TEST(EngineXlate, NeedsTwoPalettesItCanConvert) {
  // The engine creates a CMYK palette but has no conversion from it, so the failure belongs to the
  // translation and not to the palette.
  HPALETTE cmyk = EngCreatePalette(PAL_CMYK, 0, nullptr, 0, 0, 0);
  ASSERT_NE(cmyk, nullptr);
  PaletteBuilder rgb = PaletteBuilder::Rgb();
  SetLastError(0);
  EXPECT_EQ(CreateXlateObject(cmyk, rgb.get()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(EngDeletePalette(cmyk));
  SetLastError(0);
  // The deleted handle is used again on purpose. The RGB palette is still alive, so the changed
  // error code can only come from the stale source handle.
  EXPECT_EQ(CreateXlateObject(cmyk, rgb.get()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
