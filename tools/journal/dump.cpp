/*
 * Writes a journal as text, appended to one string. DumpJournal opens the journal and goes through
 * its parts in order: the record stream, the bitmap-size list, the page summary, the job-finish
 * record and the trailer. Records steps from one record's end to the next, and RecordLine prints
 * each, with Fields for the table-described header and the small text helpers for the variable
 * parts. A part that does not parse leaves an error line and makes the result false, but the parts
 * after it are still dumped. If no journal opens, records are tried from the file's first byte.
 */
#include "tools/journal/dump.h"

#include <cstdio>
#include <span>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/path.h"
#include "finishing/journal/records.h"

namespace velq::journaltool {
namespace {

using namespace velq::journal;

// The longest result is 0x, 16 digits and the NUL, 19 characters, which fits the buffer.
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Fields shown in hexadecimal: colours, brush references, bit sets, raster operations.
bool ShownInHex(std::string_view name) {
  // Names are compared whole, so a field missing from this list prints in decimal.
  for (std::string_view h : {"magic", "flags", "style", "mix", "rop", "brush", "foreground", "background", "opaque",
                             "colour", "crBorder", "accel", "wJobFinishFlags", "wPageChangeMode", "wPosition",
                             "wBorderKind"})
    if (name == h) return true;
  return false;
}

// Prints a record's fixed header from its layout table, one " name=value" per field in table
// order. The table comes in by reference so that its length N is deduced.
template <size_t N>
void Fields(std::string& out, Bytes header, const Field (&fields)[N]) {
  for (const Field& f : fields) {
    // A short header shows the fields it has and stops at the first that does not fit. With 6
    // bytes, a field at offset 4 of width 4 would need 8 and ends the list. The sum is taken in 64
    // bits so that it cannot wrap.
    if (uint64_t{f.offset} + f.width > header.size()) break;
    const uint8_t* p = header.data() + f.offset;
    out += ' ';
    out += f.name;
    out += '=';
    // Fields that should be zero may have any width, so they are tested byte by byte and never
    // read as a number.
    if (f.kind == FieldKind::Zero) {
      bool zero = true;
      for (size_t i = 0; i < f.width; ++i) zero = zero && p[i] == 0;
      out += zero ? "0" : "nonzero";
      continue;
    }
    const uint32_t v = f.width == 1 ? p[0] : f.width == 2 ? Le16(p) : Le32(p);
    if (f.kind == FieldKind::Float) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(LeF32(p)));
      out += buf;
    } else if (f.kind == FieldKind::Signed) {
      // The narrower cast restores the sign of a two-byte value: 0xFFFF was read as 65535 and
      // prints as -1.
      out += std::to_string(f.width == 4 ? static_cast<int32_t>(v) : static_cast<int16_t>(v));
    } else {
      out += ShownInHex(f.name) ? Hex(v) : std::to_string(v);
    }
  }
}

// UTF-16 text as UTF-8 in quotes, with controls and quotes escaped.
std::string Quoted(Bytes utf16) {
  std::string s = "\"";
  // Steps by whole UTF-16 units; an odd last byte is dropped.
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    uint32_t c = Le16(utf16.data() + i);
    // A high surrogate is joined with the next unit only if that is a low one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < utf16.size()) {
      const uint32_t lo = Le16(utf16.data() + i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        // Skips the low half; the loop's own step then passes the high one.
        i += 2;
      }
    }
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000)) {
      char buf[12];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      s += buf;
    } else if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      // From here on the code point is spread over two to four UTF-8 bytes, six bits in each
      // continuation byte: U+00E9 becomes C3 A9.
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s + "\"";
}

// Lists little-endian 32-bit values; one to three bytes left at the end are dropped. isSigned
// counts only when hex is false.
std::string Dwords(Bytes b, bool hex, bool isSigned = false) {
  std::string s = "[";
  for (size_t i = 0; i + 3 < b.size(); i += 4) {
    if (i != 0) s += ',';
    const uint32_t v = Le32(b.data() + i);
    s += hex ? Hex(v) : isSigned ? std::to_string(static_cast<int32_t>(v)) : std::to_string(v);
  }
  return s + "]";
}

// Shows at most the first 64 bytes and marks a cut with "...". Empty data prints as "-", so that
// the field still has a visible value.
std::string HexBytes(Bytes b) {
  constexpr size_t kShown = 64;
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size() && i < kShown; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    s += buf;
  }
  if (b.size() > kShown) s += "...";
  return s.empty() ? "-" : s;
}

std::string RectText(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Prints whole rectangles only; a remainder shorter than kRectSize is left out.
std::string Rects(Bytes b) {
  std::string s = "[";
  for (size_t i = 0; i + layout::kRectSize <= b.size(); i += layout::kRectSize) {
    if (i != 0) s += ' ';
    s += RectText({LeI32(b.data() + i), LeI32(b.data() + i + 4), LeI32(b.data() + i + 8), LeI32(b.data() + i + 12)});
  }
  return s + "]";
}

// 28.4 device coordinates in device units, exactly.
std::string Units(int64_t v) {
  const bool neg = v < 0;
  // Negating in unsigned arithmetic gives the right magnitude even for the lowest int64_t, which
  // has no positive counterpart.
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // The sign is written separately because the whole part alone would lose it: -8 has the whole
  // part 0 and must print as -0.5.
  std::string s = (neg ? "-" : "") + std::to_string(a / 16);
  if (a % 16 != 0) {
    std::string frac = std::to_string((a % 16) * 625);  // sixteenths as ten-thousandths
    // The padding keeps the place value: 17 leaves one sixteenth, 625, which must become .0625 and
    // not .625. For 25 the remainder 9 gives 5625, so the result is 1.5625.
    frac.insert(0, 4 - frac.size(), '0');
    while (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s;
}

// Bit i of the flags goes with names[i], so 0x0a prints as 0xa(end,close). Bits above the fifth
// show only in the hexadecimal value.
std::string SubpathFlags(uint8_t f) {
  std::string s = Hex(f);
  const char* names[] = {"begin", "end", "resetstyle", "close", "bezier"};
  std::string list;
  for (int i = 0; i < 5; ++i)
    if ((f & (1u << i)) != 0) list += std::string(list.empty() ? "" : ",") + names[i];
  return list.empty() ? s : s + "(" + list + ")";
}

// Subpaths that DecodePath put into the list are printed even if it failed; the error then follows
// them, which shows how far the decoding got.
std::string PathText(const PathData& p) {
  std::vector<Subpath> subs;
  PathError err;
  std::string s = "path(size=" + std::to_string(p.size);
  const bool ok = DecodePath(p.data, subs, &err);
  for (const Subpath& sp : subs) {
    s += " subpath{head=" + Hex(sp.info.head) + " flags=" + SubpathFlags(sp.info.flags) +
         " count=" + std::to_string(sp.info.count) + " points=";
    for (size_t i = 0; i < sp.points.size(); ++i)
      s += (i != 0 ? " (" : "(") + Units(sp.points[i].x) + "," + Units(sp.points[i].y) + ")";
    s += "}";
  }
  if (!ok) s += " error=\"" + std::string(err.what) + "\"";
  return s + ")";
}

// A kind other than the three named ones is printed as a path.
std::string ClipText(const Clip& c) {
  switch (c.kind) {
    case kClipNone: return " clip=none";
    case kClipRect: return " clip=rect" + RectText(c.rect);
    case kClipRects: return " clip=rects" + Rects(c.rects);
    default: return " clip=" + PathText(c.path);
  }
}

// Prints the bitmap's fields and, for tiled data, where each tile lies in the picture and in the
// data. The pixels themselves are not printed.
std::string BitmapText(const journal::Bitmap& bm) {
  std::string s = "bitmap(at=" + std::to_string(bm.pos) + " index=" + std::to_string(bm.index) +
                  " paletteId=" + std::to_string(bm.paletteId) + " width=" + std::to_string(bm.width) +
                  " height=" + std::to_string(bm.height) + " bpp=" + std::to_string(bm.bpp) +
                  " compression=" + std::to_string(bm.compression) + " size=" + std::to_string(bm.data.size());
  if (bm.compression == layout::kBitmapTiled) {
    const BitmapShape shape{static_cast<uint32_t>(bm.width),
                            static_cast<uint32_t>(bm.height < 0 ? -int64_t{bm.height} : bm.height), bm.bpp};
    // The count comes from the shape alone, while the list in brackets comes from walking the
    // data, so the two can be compared when the data is damaged.
    const TileGrid grid = TileGridOf(shape);
    s += " tiles=" + std::to_string(grid.count()) + "[";
    bool first = true;
    // Called for each tile that the walk delivers; data=offset+size locates its bytes within
    // bm.data.
    const TileWalkResult r = WalkTiles(shape, bm.data, nullptr, [&](const Tile& t, uint64_t off, uint64_t size) {
      s += std::string(first ? "" : " ") + "#" + std::to_string(t.index) + "(x=" + std::to_string(t.x) +
           " y=" + std::to_string(t.y) + " w=" + std::to_string(t.width) + " h=" + std::to_string(t.height) +
           " row=" + std::to_string(t.rowBytes) + " data=" + std::to_string(off) + "+" + std::to_string(size) + ")";
      first = false;
    });
    s += "]";
    // Unused bytes are reported only after a walk that succeeded, since consumed tells nothing
    // about leftovers when a tile failed.
    if (r.status != TileStatus::Ok)
      s += std::string(" error=\"tile ") + std::to_string(r.tile) +
           (r.status == TileStatus::Short ? " runs past its data\"" : " overruns a row\"");
    else if (r.consumed != bm.data.size())
      s += " unused=" + std::to_string(bm.data.size() - r.consumed);
  }
  return s + ")";
}

std::string DevmodeText(Bytes dm) {
  std::string s = " devmode(size=" + std::to_string(dm.size());
  // The fixed offsets below rely on this minimum; a shorter DEVMODE shows its size alone.
  if (dm.size() >= devmode::kMinSize) {
    // The device name has room for 32 UTF-16 units, 64 bytes.
    Bytes name = dm.first(64);
    // n counts bytes and moves by whole units up to the first zero unit. A name that fills the
    // field has no NUL, and n then stops at 64.
    size_t n = 0;
    while (n + 1 < name.size() && (name[n] != 0 || name[n + 1] != 0)) n += 2;
    s += " name=" + Quoted(name.first(n)) + " dmSize=" + std::to_string(Le16(dm.data() + devmode::kSize)) +
         " dmDriverExtra=" + std::to_string(Le16(dm.data() + devmode::kDriverExtra)) +
         " dmFields=" + Hex(Le32(dm.data() + devmode::kFields)) +
         " orientation=" + std::to_string(Le16(dm.data() + devmode::kOrientation)) +
         " paper=" + std::to_string(Le16(dm.data() + devmode::kPaperSize)) +
         " marked=" + (HasPlayerMarker(dm) ? "yes" : "no");
  }
  return s + ")";
}

// Appends one line: position, record name, header fields, then whatever the type carries beyond
// its header. ParseRecord has already split these parts, so nothing here advances through the
// journal.
void RecordLine(std::string& out, const Record& rec) {
  out += std::to_string(rec.pos) + " " + std::string(RecordName(rec.type));
  switch (rec.type) {
    case JR_DEBUG:
      Fields(out, rec.header, layout::kDebug);
      out += " data=" + HexBytes(rec.debugData);
      break;
    case JR_DOCHEAD: {
      Fields(out, rec.header, layout::kDocHead);
      const char* names[] = {"first", "printer", "port", "output", "document"};
      for (size_t i = 0; i < layout::kDocHeadStrings; ++i)
        out += std::string(" ") + names[i] + "=" + Quoted(rec.doc.strings[i]);
      out += DevmodeText(rec.devmode);
      std::vector<EscapeEntry> escapes;
      // The result is not looked at and no error is asked for, so a damaged block shows only as
      // the entries left in the vector.
      ParseEscapeBlock(rec.doc.escapes, rec.doc.escapesPos, escapes, nullptr);
      out += " escapes=[";
      for (size_t i = 0; i < escapes.size(); ++i)
        out += std::string(i != 0 ? " " : "") + std::to_string(escapes[i].escape) + ":" + HexBytes(escapes[i].data);
      out += "]";
      break;
    }
    case JR_RESETDEV:
      out += " size=" + std::to_string(rec.devmode.size()) + DevmodeText(rec.devmode);
      break;
    case JR_PAGESTART:
      Fields(out, rec.header, layout::kPageEntry);
      break;
    case JR_JOBFINISH: {
      Fields(out, rec.header, layout::kJobFinish);
      const JobFinish& j = rec.jobFinish;
      // Each optional part is printed only if its flag says that the record had it; otherwise its
      // name is left out, which differs from a value of 0.
      if (j.hasRepeat) out += " repeat=" + std::to_string(j.repeat);
      if (j.hasOrder) out += " orderPortrait=" + Dwords(j.orderPortrait, false) + " orderLandscape=" + Dwords(j.orderLandscape, false);
      if (j.hasMessageId) out += " messageId=" + std::to_string(j.messageId);
      if (j.hasMessageText) out += " messageText=" + Quoted(j.messageText);
      break;
    }
    case JR_FONT: {
      Fields(out, rec.header, layout::kFontHeader);
      out += " face=" + Quoted(rec.font.face) + " subst=[";
      for (size_t i = 0; i + 1 < rec.font.subst.size(); i += 2)
        out += std::string(i != 0 ? "," : "") + Hex(Le16(rec.font.subst.data() + i));
      out += "]";
      break;
    }
    // For these types the line has just the type number and the object id.
    case 12: case 13: case 14:
      out += " type=" + std::to_string(rec.type) + " id=" + std::to_string(rec.objectId);
      break;
    case JR_CREATEBRUSH: {
      const Brush& b = rec.brush;
      Fields(out, rec.header, layout::kBrushHeader);
      // The style decides which members of the brush carry data: hatch colours for one, a whole
      // bitmap for the other.
      if (b.style == layout::kBrushHatch)
        out += " foreground=" + Hex(b.foreground) + " background=" + Hex(b.background) +
               " hatch=" + std::to_string(b.hatchStyle);
      if (b.style == layout::kBrushPattern) out += " length=" + std::to_string(b.length) + " " + BitmapText(b.bitmap);
      break;
    }
    case JR_COSMETICPEN:
      Fields(out, rec.header, layout::kCosmeticPen);
      break;
    case JR_GEOMETRICPEN:
      Fields(out, rec.header, layout::kGeometricPen);
      out += " entries=" + Dwords(rec.pen.entries, false);
      break;
    case JR_EXTTEXTOUT: {
      const journal::Text& t = rec.text;
      Fields(out, rec.header, layout::kTextHeader);
      out += ClipText(t.clip);
      if ((t.flags & layout::kTextOpaqueRect) != 0) out += " opaqueRect=" + RectText(t.opaqueRect);
      // With this flag the 16-bit units are glyph numbers and not characters, so quoting them as
      // text would give nonsense.
      if ((t.accel & layout::kTextGlyphIndexes) != 0) {
        out += " glyphs=[";
        for (size_t i = 0; i + 1 < t.chars.size(); i += 2)
          out += std::string(i != 0 ? "," : "") + std::to_string(Le16(t.chars.data() + i));
        out += "]";
      } else {
        out += " text=" + Quoted(t.chars);
      }
      // Advances are printed signed, so that a step backwards reads as a small negative number.
      if ((t.flags & layout::kTextAdvances) != 0) out += " advances=" + Dwords(t.advances, false, true);
      if ((t.flags & layout::kTextIncrement) != 0) out += " increment=" + std::to_string(t.increment);
      if ((t.flags & layout::kTextExtraRects) != 0) out += " extraRects=" + Rects(t.extraRects);
      break;
    }
    case JR_STRETCHDIB: {
      const Blit& b = rec.blit;
      Fields(out, rec.header, layout::kBlitHeader);
      out += ClipText(b.clip);
      if (!b.colorAdjust.empty()) out += " colorAdjust=" + HexBytes(b.colorAdjust);
      if (b.hasSource) out += " source=" + BitmapText(b.source);
      if (b.hasMask) out += " mask=" + BitmapText(b.maskBitmap);
      break;
    }
    case JR_DIBPALETTE:
      Fields(out, rec.header, layout::kPalette);
      out += " colours=" + Dwords(rec.palette.colours, true);
      break;
    case JR_STROKEANDFILL:
      Fields(out, rec.header, layout::kPathHeader);
      out += ClipText(rec.path.clip) + " " + PathText(rec.path.path);
      break;
    case JR_EMBEDDEDFONT:
      Fields(out, rec.header, layout::kEmbeddedFont);
      // The font's size stands in for its data, which would swamp the line.
      out += " fontBytes=" + std::to_string(rec.embedded.data.size());
      break;
    case JR_ESCAPE:
      Fields(out, rec.header, layout::kEscape);
      out += " data=" + HexBytes(rec.escape.data);
      break;
    // Other types get their position and name only.
    default:
      break;
  }
  out += "\n";
}

void ErrorLine(std::string& out, const ParseError& e) {
  out += std::to_string(e.pos) + " error " + std::string(e.rule) + ": " + e.detail + "\n";
}

// Records from `at` up to `limit`; false at a record that does not parse.
bool Records(std::string& out, const ParseContext& ctx, uint64_t at, uint64_t limit) {
  // Only rec.end moves the loop on, so it depends on ParseRecord giving an end beyond at.
  while (at < limit) {
    // A new record for each round, so that no optional part of the previous one shows up again.
    Record rec;
    ParseError err;
    if (!ParseRecord(ctx, at, limit, rec, &err)) {
      ErrorLine(out, err);
      // Without a parsed record there is no end to continue from.
      return false;
    }
    RecordLine(out, rec);
    at = rec.end;
  }
  return true;
}

}  // namespace

bool DumpJournal(journal::Bytes file, std::string& out) {
  Journal j;
  ParseError err;
  if (!OpenJournal(file, j, &err)) {
    out += "no journal: " + std::string(err.rule) + " at " + std::to_string(err.pos) + ": " + err.detail + "\n";
    out += "records from the file's start:\n";
    // No size list is known here, so the records are parsed without one. Their result does not
    // matter: a file without a journal is false in any case.
    ParseContext ctx{file, nullptr};
    Records(out, ctx, 0, file.size());
    return false;
  }
  const Trailer& t = j.trailer;
  out += "journal base=" + std::to_string(j.base) + " length=" + std::to_string(t.totalLength) + "\n";
  ParseContext ctx{j.bytes, t.bitmapListPos != 0 ? &j.bitmapSizes : nullptr};
  // The size list is no record and must not be parsed as one, so the stream stops in front of it.
  const uint64_t streamEnd = t.bitmapListPos != 0 ? t.bitmapListPos : t.summaryPos;
  bool ok = Records(out, ctx, 0, streamEnd);
  if (t.bitmapListPos != 0) {
    out += std::to_string(t.bitmapListPos) + " BitmapList n=" + std::to_string(j.bitmapSizes.size()) + " sizes=[";
    for (size_t i = 0; i < j.bitmapSizes.size(); ++i) out += (i != 0 ? "," : "") + std::to_string(j.bitmapSizes[i]);
    out += "]\n";
  }
  // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
  // short-circuit it and this part would be missing from the dump.
  ok = Records(out, ctx, t.summaryPos, t.jobFinishPos) && ok;
  ok = Records(out, ctx, t.jobFinishPos, j.trailerPos) && ok;
  out += std::to_string(j.trailerPos) + " JournalTrailer";
  // The trailer is not a record either; its fields are read straight from the bytes at its
  // position.
  Fields(out, j.bytes.subspan(j.trailerPos), layout::kTrailer);
  out += "\n";
  return ok;
}

}  // namespace velq::journaltool
