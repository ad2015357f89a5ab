/*
 * Turns the bitmaps of a journal into PNG files. ExportBitmaps walks the record stream from
 * position 0 and hands the bitmaps of pattern brushes and stretch blits to one lambda, which looks
 * up the palette, decodes the tiles into stored rows, converts them with ToRgb and saves them with
 * WritePng. A problem with one bitmap is noted in the messages and the walk goes on. A record that
 * does not parse ends the walk, because the next position comes only from a parsed record's end.
 */
#include "tools/journal/bitmaps.h"

#include <png.h>

#include "finishing/journal/bitmap.h"

namespace velq::journaltool {
namespace {

using namespace velq::journal;

// A channel of a masked pixel, scaled to 8 bits.
uint8_t Channel(uint32_t v, uint32_t mask) {
  // Without this exit the loop below would look for a set bit that is not there.
  if (mask == 0) return 0;
  unsigned shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint64_t max = mask >> shift;
  // Mask 0x7C00 gives shift 10 and max 31, so a field of 31 becomes 255 and a field of 16 becomes
  // 4080 / 31 = 131.
  return static_cast<uint8_t>(((v & mask) >> shift) * 255 / max);
}

}  // namespace

bool ToRgb(const journal::Bitmap& bm, const std::vector<uint8_t>& stored, const journal::Palette* palette,
           RgbImage& out) {
  const uint32_t width = static_cast<uint32_t>(bm.width);
  // The height is widened before the negation, so that the lowest 32-bit value has a magnitude
  // too.
  const uint32_t rows = static_cast<uint32_t>(bm.height < 0 ? -int64_t{bm.height} : bm.height);
  const uint64_t stride = RowBytes(bm.bpp, width);
  // Both tests come before out is touched. The second keeps the RGB result, three bytes a pixel,
  // within kMaxBitmapBytes.
  if (stored.size() != stride * rows || uint64_t{width} * rows > limits::kMaxBitmapBytes / 3) return false;
  out.width = width;
  out.height = rows;
  // The zero fill also serves as the colour of palette indexes that have no entry: they stay
  // black.
  out.rgb.assign(uint64_t{width} * rows * 3, 0);
  // Masks of 16 and 32 bpp.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bm.bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  // Such a palette holds masks instead of colours: three little-endian dwords for red, green and
  // blue, hence the 12 bytes.
  if (palette != nullptr && palette->bitfields == 1 && palette->colours.size() >= 12)
    for (int i = 0; i < 3; ++i) masks[i] = Le32(palette->colours.data() + 4 * i);
  const uint32_t entries = bm.bpp <= 8 ? (1u << bm.bpp) : 0;
  for (uint32_t r = 0; r < rows; ++r) {
    // A positive height stores the bottom row first.
    const uint32_t y = bm.height > 0 ? rows - 1 - r : r;
    const uint8_t* src = stored.data() + stride * r;
    uint8_t* dst = out.rgb.data() + uint64_t{y} * width * 3;
    for (uint32_t x = 0; x < width; ++x, dst += 3) {
      if (bm.bpp <= 8) {
        const unsigned perByte = 8 / bm.bpp;
        // The leftmost pixel sits in the highest bits: at 4 bpp x = 0 shifts by 4 and x = 1 by 0.
        const unsigned shift = 8 - bm.bpp * (1 + x % perByte);
        const uint32_t index = (src[x / perByte] >> shift) & (entries - 1);
        if (palette != nullptr && palette->bitfields == 0) {
          // The index must lie below the stated count and also within the bytes that are really
          // there.
          if (index < palette->count && 4 * uint64_t{index} + 4 <= palette->colours.size()) {
            const uint8_t* q = palette->colours.data() + 4 * index;  // RGBQUAD: blue, green, red
            dst[0] = q[2];
            dst[1] = q[1];
            dst[2] = q[0];
          }
        } else {
          // The ramp spans the full range: at 4 bpp index 5 becomes 5 * 255 / 15 = 85 and index 15
          // becomes 255.
          const auto grey = static_cast<uint8_t>(index * 255 / (entries - 1));
          dst[0] = dst[1] = dst[2] = grey;
        }
      } else if (bm.bpp == 24) {
        dst[0] = src[3 * x + 2];
        dst[1] = src[3 * x + 1];
        dst[2] = src[3 * x];
      } else {
        const uint32_t v = bm.bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
        for (int c = 0; c < 3; ++c) dst[c] = Channel(v, masks[c]);
      }
    }
  }
  return true;
}

bool WritePng(const std::string& path, const RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  // The zero row stride tells libpng that the rows are packed without padding, as ToRgb lays them
  // out.
  const int ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
  png_image_free(&png);
  return ok != 0;
}

int ExportBitmaps(journal::Bytes file, const std::string& dir, std::string& messages) {
  Journal j;
  ParseError err;
  if (!OpenJournal(file, j, &err)) {
    messages += "no journal: " + std::string(err.rule) + ": " + err.detail + "\n";
    return 1;
  }
  const Trailer& t = j.trailer;
  ParseContext ctx{j.bytes, t.bitmapListPos != 0 ? &j.bitmapSizes : nullptr};
  // The records end at the bitmap-size list if there is one, otherwise at the page summary.
  const uint64_t streamEnd = t.bitmapListPos != 0 ? t.bitmapListPos : t.summaryPos;
  int rc = 0;
  auto one = [&](const journal::Bitmap& bm) {
    const std::string name = "bitmap-" + std::to_string(bm.index) + ".png";
    if (bm.compression != layout::kBitmapTiled) {
      // Skipping leaves rc alone, so run-length bitmaps do not turn the export into a failure.
      messages += name + ": skipped, run-length data is not decoded\n";
      return;
    }
    // Declared out here because palette points into it until ToRgb is done.
    Record palRec;
    const journal::Palette* palette = nullptr;
    if (bm.paletteId != 0) {
      ParseError pe;
      // The palette id is a position in the journal, so the record is parsed straight from there.
      if (!ParseRecord(ctx, bm.paletteId, t.summaryPos, palRec, &pe) || palRec.type != JR_DIBPALETTE) {
        messages += name + ": its palette at " + std::to_string(bm.paletteId) + " is no palette record\n";
        // The maximum keeps a 2 from an earlier failed write.
        rc = std::max(rc, 1);
        return;
      }
      palette = &palRec.palette;
    }
    const BitmapShape shape{static_cast<uint32_t>(bm.width),
                            static_cast<uint32_t>(bm.height < 0 ? -int64_t{bm.height} : bm.height), bm.bpp};
    std::vector<uint8_t> stored;
    RgbImage image;
    if (!DecodeTiledImage(shape, bm.data, stored, nullptr, limits::kMaxBitmapBytes) ||
        !ToRgb(bm, stored, palette, image)) {
      messages += name + ": its data does not decode\n";
      rc = std::max(rc, 1);
      return;
    }
    if (!WritePng(dir + "/" + name, image)) {
      messages += name + ": cannot be written\n";
      rc = 2;
      return;
    }
    messages += name + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) + "\n";
  };
  uint64_t at = 0;
  while (at < streamEnd) {
    Record rec;
    if (!ParseRecord(ctx, at, streamEnd, rec, &err)) {
      messages += std::to_string(err.pos) + ": " + std::string(err.rule) + ": " + err.detail + "\n";
      return std::max(rc, 1);
    }
    if (rec.type == JR_CREATEBRUSH && rec.brush.style == layout::kBrushPattern) one(rec.brush.bitmap);
    if (rec.type == JR_STRETCHDIB && rec.blit.hasSource) one(rec.blit.source);
    if (rec.type == JR_STRETCHDIB && rec.blit.hasMask) one(rec.blit.maskBitmap);
    at = rec.end;
  }
  return rc;
}

}  // namespace velq::journaltool
