/*
 * Reads a journal in two stages: OpenJournal checks the trailer at the file's end, finds where the
 * journal starts and loads the bitmap-size list, then ParseRecord decodes one record at a given
 * position. Record lengths are nowhere stored as such, so RecordParser learns where a record ends
 * only by reading its parts in stream order with a bounded reader. Variable parts are kept as
 * views into the journal's bytes, which must therefore outlive the parsed record. Failures go
 * through Fail, which fills the optional ParseError and sets the thread's last error.
 */
#include <string>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/path.h"
#include "finishing/journal/records.h"
#include "platform/base/errors.h"

namespace velq::journal {
namespace {

// Returns false in every case, so callers can report and leave in one statement. A null error
// drops the details, but the last error is set all the same.
bool Fail(ParseError* error, uint64_t pos, std::string_view rule, std::string detail) {
  if (error != nullptr) *error = {pos, rule, std::move(detail)};
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

// Reads the parts of one record; every read is bounded by the record's limit.
class RecordParser {
 public:
  // The reader's span starts at the journal's first byte, not at the record, so in_.pos() is
  // directly a journal position. The end is the smaller of limit and the journal's size, which
  // lets a caller pass a generous limit.
  RecordParser(const ParseContext& ctx, uint64_t pos, uint64_t limit, Record& rec, ParseError* error)
      : ctx_(ctx), in_(ctx.journal.first(std::min<uint64_t>(limit, ctx.journal.size())), pos), rec_(rec),
        error_(error) {}

  bool Run();

 private:
  // Reports the record's start, not the place where the bytes ran out.
  bool Short(std::string_view what) {
    return Fail(error_, rec_.pos, "count.bounds", std::string(what) + " runs past the bytes left");
  }
  // Leaves the fixed part in rec_.header, where the callers then read their fields by offset; the
  // reader moves on to the variable part.
  bool Fixed(size_t size, std::string_view what) { return in_.Take(size, rec_.header) || Short(what); }
  bool Take(uint64_t n, Bytes& out, std::string_view what) { return in_.Take(n, out) || Short(what); }
  bool DocHead();
  bool Devmode(uint64_t size);
  bool JobFinish();
  bool Font();
  bool Brush();
  bool GeometricPen();
  bool Text();
  bool Blit();
  bool Palette();
  bool PathRecord();
  bool EmbeddedFont();
  bool Escape();
  bool ClipList(Clip& clip);
  bool PathDataPart(PathData& path);
  bool BitmapPart(Bitmap& bm, const uint64_t* exactSize);

  const ParseContext& ctx_;
  le::Reader in_;
  Record& rec_;
  ParseError* error_;
};

// Clears the record first, so optional parts that are absent keep their defaults. After a failure
// the record may be partly filled, and end is set only on success.
bool RecordParser::Run() {
  rec_ = Record{};
  rec_.pos = in_.pos();
  if (rec_.pos >= in_.size()) return Fail(error_, rec_.pos, "count.bounds", "no record type byte before the limit");
  // The result can be ignored because the check above left at least one byte.
  in_.U8(rec_.type);
  bool ok = true;
  switch (rec_.type) {
    case JR_DEBUG:
      ok = Fixed(layout::kDebugHeaderSize, "JR_DEBUG");
      if (ok) {
        rec_.debugA = Le16(rec_.header.data());
        rec_.debugB = Le16(rec_.header.data() + 2);
        // The two WORDs are added in 64 bits, so 0xFFFF + 0xFFFF asks for 131,070 bytes instead of
        // wrapping.
        ok = Take(uint64_t{rec_.debugA} + rec_.debugB, rec_.debugData, "JR_DEBUG's bytes");
      }
      break;
    case JR_DOCHEAD: ok = DocHead(); break;
    case JR_RESETDEV: {
      ok = Fixed(2, "JR_RESETDEV");
      // The WORD just read is the DEVMODE's byte count, and the DEVMODE follows it directly.
      if (ok) ok = Devmode(Le16(rec_.header.data()));
      break;
    }
    case JR_PAGESTART: {
      ok = Fixed(layout::kPageEntrySize, "the page entry");
      if (!ok) break;
      const uint8_t* p = rec_.header.data();
      PageEntry& e = rec_.page;
      e.pageNo = Le16(p + OffsetOf(layout::kPageEntry, "pageNo"));
      e.length = Le32(p + OffsetOf(layout::kPageEntry, "length"));
      e.flags = p[OffsetOf(layout::kPageEntry, "flags")];
      e.zeroFilled = true;
      // Non-zero filler is only noted in zeroFilled; it does not make the record fail.
      for (size_t i = 0; i < 17; ++i) e.zeroFilled = e.zeroFilled && p[OffsetOf(layout::kPageEntry, "zero") + i] == 0;
      e.pos = Le32(p + OffsetOf(layout::kPageEntry, "pos"));
      e.paperSize = Le16(p + OffsetOf(layout::kPageEntry, "paperSize"));
      e.orientation = Le16(p + OffsetOf(layout::kPageEntry, "orientation"));
      break;
    }
    case JR_JOBFINISH: ok = JobFinish(); break;
    // These types have no payload, so the record ends right after its type byte.
    case JR_ENDPAGE:
    case JR_DFONT:
    case JR_PAGEESCAPE:
    case JR_WRITEDEV:
      break;
    case JR_FONT: ok = Font(); break;
    case 12:
    case 13:
    case 14:
      ok = Fixed(4, "JR_DESTROYOBJECT");
      if (ok) rec_.objectId = Le32(rec_.header.data());
      break;
    case JR_CREATEBRUSH: ok = Brush(); break;
    case JR_COSMETICPEN: {
      ok = Fixed(layout::kCosmeticPenSize, "JR_COSMETICPEN");
      if (!ok) break;
      const uint8_t* p = rec_.header.data();
      rec_.pen.id = Le32(p);
      rec_.pen.cosmeticStyle = p[4];
      rec_.pen.cosmeticFlags = p[5];
      rec_.pen.width = Le16(p + 6);
      rec_.pen.colour = Le32(p + 8);
      break;
    }
    case JR_GEOMETRICPEN: ok = GeometricPen(); break;
    case JR_EXTTEXTOUT: ok = Text(); break;
    case JR_STRETCHDIB: ok = Blit(); break;
    case JR_DIBPALETTE: ok = Palette(); break;
    case JR_STROKEANDFILL: ok = PathRecord(); break;
    case JR_EMBEDDEDFONT: ok = EmbeddedFont(); break;
    case JR_ESCAPE: ok = Escape(); break;
    default:
      // Parsing cannot skip an unknown type, since a record's length follows from its type.
      return Fail(error_, rec_.pos, "record.unknown", "record type " + std::to_string(rec_.type) + " is outside the table");
  }
  if (!ok) return false;
  rec_.end = in_.pos();
  return true;
}

// The parts follow the 22-byte header in a fixed order: five names, the DEVMODE, the escape block.
// Each length comes from the header, so one wrong length shifts all that follows.
bool RecordParser::DocHead() {
  if (!Fixed(layout::kDocHeadSize, "the document header")) return false;
  const uint8_t* p = rec_.header.data();
  if (Le16(p) != layout::kDocHeadMagic || p[2] != layout::kDocHeadVersion || p[3] != layout::kDocHeadRevision)
    return Fail(error_, rec_.pos, "dochead.magic", "the document header does not start 06 00 02 03");
  // The qualifier is needed: inside this class the plain name DocHead finds the member function,
  // not the type.
  journal::DocHead& d = rec_.doc;
  d.flags = Le16(p + OffsetOf(layout::kDocHead, "flags"));
  for (size_t i = 0; i < layout::kDocHeadStrings; ++i) {
    // The five lengths are consecutive WORDs from offset 6, so i = 4 reads offset 14, lenDocument.
    // They count bytes, and an odd count is refused before any name is taken.
    d.lengths[i] = Le16(p + OffsetOf(layout::kDocHead, "len0") + 2 * i);
    if (d.lengths[i] % 2 != 0)
      return Fail(error_, rec_.pos, "dochead.namelen", "name length " + std::to_string(d.lengths[i]) + " is odd");
  }
  d.cbDevmode = Le16(p + OffsetOf(layout::kDocHead, "cbDevmode"));
  d.cbEscapes = Le32(p + OffsetOf(layout::kDocHead, "cbEscapes"));
  for (size_t i = 0; i < layout::kDocHeadStrings; ++i)
    if (!Take(d.lengths[i], d.strings[i], "a name of the document header")) return false;
  if (!Devmode(d.cbDevmode)) return false;
  d.devmode = rec_.devmode;
  d.escapesPos = in_.pos();
  if (!Take(d.cbEscapes, d.escapes, "the escape block")) return false;
  // The entries are thrown away; this pass only proves that the block divides into whole escapes.
  // The block's view and position stay in the record.
  std::vector<EscapeEntry> entries;
  return ParseEscapeBlock(d.escapes, d.escapesPos, entries, error_);
}

bool RecordParser::Devmode(uint64_t size) {
  // Saved before the read, so that a size error points at the DEVMODE's first byte rather than
  // past its end.
  const uint64_t at = in_.pos();
  if (!Take(size, rec_.devmode, "the DEVMODE")) return false;
  return CheckDevmodeSize(rec_.devmode, at, error_);
}

// Optional parts follow the 78 fixed bytes, with their presence given by wJobFinishFlags. They
// have to be read in this order: repeat count, order tables, then the message.
bool RecordParser::JobFinish() {
  if (!Fixed(layout::kJobFinishSize, "JobFinishRec")) return false;
  journal::JobFinish& j = rec_.jobFinish;
  j.rec = ReadJobFinishRec(rec_.header.data());
  const uint16_t flags = j.rec.wJobFinishFlags;
  if ((flags & layout::kJfRepeat) != 0) {
    j.hasRepeat = true;
    if (!in_.U32(j.repeat)) return Short("the repeat count");
  }
  if ((flags & layout::kJfNup) != 0 && j.rec.wPageLayoutKind == layout::kLayoutKindUserOrder) {
    j.hasOrder = true;
    // The product of two WORDs is formed in 64 bits, as 65,535 x 65,535 x 4 does not fit in 32. A
    // layout of 2 columns by 3 rows has 6 cells, so each of the two tables takes 24 bytes.
    j.orderCells = uint64_t{j.rec.wNupColumns} * j.rec.wNupRows;
    if (!Take(4 * j.orderCells, j.orderPortrait, "the portrait order table") ||
        !Take(4 * j.orderCells, j.orderLandscape, "the landscape order table"))
      return false;
  }
  // The id takes precedence: when both message flags are set, only an id is read and no text is
  // expected.
  if ((flags & layout::kJfMessageId) != 0) {
    j.hasMessageId = true;
    if (!in_.U32(j.messageId)) return Short("the message id");
  } else if ((flags & layout::kJfMessageText) != 0) {
    j.hasMessageText = true;
    uint32_t n = 0;
    if (!in_.U32(n)) return Short("the message length");
    // n is a count of bytes, not of characters.
    if (!Take(n, j.messageText, "the message text")) return false;
  }
  return true;
}

bool RecordParser::Font() {
  if (!Fixed(layout::kFontHeaderSize, "the font header")) return false;
  const uint8_t* p = rec_.header.data();
  auto& f = rec_.font;
  f.fontId = Le32(p);
  f.embeddedFont = Le32(p + OffsetOf(layout::kFontHeader, "embeddedFont"));
  f.faceLength = p[OffsetOf(layout::kFontHeader, "faceLength")];
  f.deviceFont = p[OffsetOf(layout::kFontHeader, "deviceFont")];
  f.substCount = p[OffsetOf(layout::kFontHeader, "substCount")];
  // Both counts are in 2-byte units, so a face length of 5 takes 10 bytes. Being single bytes,
  // they limit each part to 510 bytes.
  return Take(2 * uint64_t{f.faceLength}, f.face, "the face name") &&
         Take(2 * uint64_t{f.substCount}, f.subst, "the substitution list");
}

bool RecordParser::Brush() {
  if (!Fixed(layout::kBrushHeaderSize, "JR_CREATEBRUSH")) return false;
  auto& b = rec_.brush;
  b.id = Le32(rec_.header.data());
  b.style = rec_.header[4];
  b.reserved = rec_.header[5];
  // The style decides what follows the 6-byte header: nothing for a hollow brush, 10 more bytes
  // for a hatch, or a length and an encoded bitmap for a pattern.
  if (b.style == layout::kBrushHollow) return true;
  if (b.style == layout::kBrushHatch) {
    uint16_t hs = 0;
    if (!in_.U32(b.foreground) || !in_.U32(b.background) || !in_.U16(hs)) return Short("the hatch brush");
    b.hatchStyle = hs;
    return true;
  }
  if (b.style != layout::kBrushPattern)
    return Fail(error_, rec_.pos, "brush.style", "brush style " + std::to_string(b.style) + " is unknown");
  if (!in_.U32(b.length)) return Short("the pattern length");
  // The stored length repeats what the bitmap's own header and the size list already say, so
  // BitmapPart gets it to compare, not to read by.
  const uint64_t exact = b.length;
  return BitmapPart(b.bitmap, &exact);
}

bool RecordParser::GeometricPen() {
  if (!Fixed(layout::kGeometricPenSize, "JR_GEOMETRICPEN")) return false;
  const uint8_t* p = rec_.header.data();
  auto& pen = rec_.pen;
  pen.id = Le32(p);
  pen.brush = Le32(p + 4);
  pen.style = Le32(p + 8);
  pen.width = LeI32(p + 12);
  pen.mitre = LeI32(p + 16);
  pen.count = Le32(p + 20);
  // Widening before the multiplication matters: a count of 0x40000001 times 4 would wrap to 4 in
  // 32 bits and pass the bounds check.
  return Take(4 * uint64_t{pen.count}, pen.entries, "the style entries");
}

// After the header come the clip and then the parts in this order: opaque rectangle, characters,
// advances, increment, extra rectangles. Apart from the characters, each of these depends on a bit
// of flags. With count 3 and only the advances bit set, 6 bytes of characters and 12 of advances
// follow the clip.
bool RecordParser::Text() {
  if (!Fixed(layout::kTextHeaderSize, "the text header")) return false;
  const uint8_t* p = rec_.header.data();
  auto& t = rec_.text;
  t.fontId = Le32(p);
  t.x = LeI32(p + OffsetOf(layout::kTextHeader, "x"));
  t.y = LeI32(p + OffsetOf(layout::kTextHeader, "y"));
  t.count = Le32(p + OffsetOf(layout::kTextHeader, "count"));
  t.mix = Le16(p + OffsetOf(layout::kTextHeader, "mix"));
  t.foreground = Le32(p + OffsetOf(layout::kTextHeader, "foreground"));
  t.opaque = Le32(p + OffsetOf(layout::kTextHeader, "opaque"));
  t.flags = p[OffsetOf(layout::kTextHeader, "flags")];
  t.accel = Le16(p + OffsetOf(layout::kTextHeader, "accel"));
  if (!ClipList(t.clip)) return false;
  if ((t.flags & layout::kTextOpaqueRect) != 0) {
    if (!in_.I32(t.opaqueRect.left) || !in_.I32(t.opaqueRect.top) || !in_.I32(t.opaqueRect.right) ||
        !in_.I32(t.opaqueRect.bottom))
      return Short("the opaque rectangle");
  }
  if (!Take(2 * uint64_t{t.count}, t.chars, "the characters")) return false;
  if ((t.flags & layout::kTextAdvances) != 0 && !Take(4 * uint64_t{t.count}, t.advances, "the advances"))
    return false;
  if ((t.flags & layout::kTextIncrement) != 0 && !in_.U32(t.increment)) return Short("the character increment");
  if ((t.flags & layout::kTextExtraRects) != 0) {
    if (!in_.U32(t.extraCount)) return Short("the extra rectangle count");
    if (!Take(layout::kRectSize * uint64_t{t.extraCount}, t.extraRects, "the extra rectangles")) return false;
  }
  return true;
}

// Clip, colour adjustment, source and mask follow the header in that order, the last three only
// when their flag bit is set. The bitmaps carry no stored byte length here, so each is measured
// through the size list.
bool RecordParser::Blit() {
  if (!Fixed(layout::kBlitHeaderSize, "the blit header")) return false;
  const uint8_t* p = rec_.header.data();
  auto& b = rec_.blit;
  b.rop = Le16(p);
  b.flags = p[2];
  b.brush = Le32(p + 3);
  // Relies on left, top, width and height being adjacent DWORDs: the destination is read from
  // offsets 7, 11, 15 and 19.
  for (int i = 0; i < 4; ++i) b.dst[i] = LeI32(p + OffsetOf(layout::kBlitHeader, "dstLeft") + 4 * i);
  for (int i = 0; i < 4; ++i) b.src[i] = LeI32(p + OffsetOf(layout::kBlitHeader, "srcLeft") + 4 * i);
  b.mask[0] = LeI32(p + OffsetOf(layout::kBlitHeader, "maskX"));
  b.mask[1] = LeI32(p + OffsetOf(layout::kBlitHeader, "maskY"));
  if (!ClipList(b.clip)) return false;
  if ((b.flags & layout::kBlitColorAdjust) != 0 &&
      !Take(layout::kColorAdjustmentSize, b.colorAdjust, "the COLORADJUSTMENT"))
    return false;
  b.hasSource = (b.flags & layout::kBlitSource) != 0;
  b.hasMask = (b.flags & layout::kBlitMask) != 0;
  if (b.hasSource && !BitmapPart(b.source, nullptr)) return false;
  if (b.hasMask && !BitmapPart(b.maskBitmap, nullptr)) return false;
  return true;
}

bool RecordParser::Palette() {
  if (!Fixed(layout::kPaletteHeaderSize, "JR_DIBPALETTE")) return false;
  auto& pal = rec_.palette;
  pal.id = Le32(rec_.header.data());
  pal.count = Le16(rec_.header.data() + 4);
  pal.bitfields = Le32(rec_.header.data() + 6);
  // With the flag at 1 the entries are three colour masks, so any other count is refused; with 0
  // any count is accepted, including none.
  if (pal.bitfields > 1 || (pal.bitfields == 1 && pal.count != 3))
    return Fail(error_, rec_.pos, "palette.bitfields", "a bit-field palette holds three masks and its flag is 0 or 1");
  return Take(4 * uint64_t{pal.count}, pal.colours, "the palette colours");
}

bool RecordParser::PathRecord() {
  if (!Fixed(layout::kPathHeaderSize, "the path header")) return false;
  const uint8_t* p = rec_.header.data();
  auto& r = rec_.path;
  r.flags = p[0];
  r.mix = Le16(p + 1);
  r.penId = Le32(p + 3);
  r.brush = Le32(p + 7);
  r.fillMode = Le16(p + 11);
  // The short circuit keeps the stream order: the path data starts where the clip ends, so it
  // cannot be read after a failed clip.
  return ClipList(r.clip) && PathDataPart(r.path);
}

bool RecordParser::EmbeddedFont() {
  if (!Fixed(layout::kEmbeddedFontSize, "JR_EMBEDDEDFONT")) return false;
  auto& e = rec_.embedded;
  e.id = Le32(rec_.header.data());
  e.length = Le32(rec_.header.data() + 4);
  e.flag = rec_.header[8];
  // The zero check also protects the subtraction below, which would otherwise wrap to a huge size.
  // The flag byte is already in the header, so a length of 1 means an empty font file.
  if (e.length == 0 || (e.flag & 1) == 0)
    return Fail(error_, rec_.pos, "font.embedded", "an embedded font counts its flag byte, whose bit 0 is set");
  return Take(uint64_t{e.length} - 1, e.data, "the font file");
}

bool RecordParser::Escape() {
  if (!Fixed(layout::kEscapeHeaderSize, "JR_ESCAPE")) return false;
  auto& e = rec_.escape;
  e.pos = rec_.pos;
  e.escape = Le16(rec_.header.data());
  e.size = Le32(rec_.header.data() + 2);
  if (!Take(e.size, e.data, "the escape data")) return false;
  // The general rule lets an escape carry any size, even 0; this one needs at least 6 bytes for
  // its two values.
  if (e.escape == layout::kEscapeDownloadFace && e.size < layout::kDownloadFaceMinSize)
    return Fail(error_, rec_.pos, "escape.downloadface", "escape 514 carries a font id and a WORD");
  return true;
}

// Shared by text, blit and path records. The kind byte alone decides the length: nothing more, 16
// bytes of one rectangle, a count with that many rectangles, or path data. The values 2 and 4 are
// unknown kinds like any other outside the enum.
bool RecordParser::ClipList(Clip& clip) {
  clip.pos = in_.pos();
  if (!in_.U8(clip.kind)) return Short("the clip kind");
  switch (clip.kind) {
    case kClipNone:
      return true;
    case kClipRect:
      if (!in_.I32(clip.rect.left) || !in_.I32(clip.rect.top) || !in_.I32(clip.rect.right) ||
          !in_.I32(clip.rect.bottom))
        return Short("the clip rectangle");
      return true;
    case kClipRects:
      if (!in_.U32(clip.count)) return Short("the clip rectangle count");
      return Take(layout::kRectSize * uint64_t{clip.count}, clip.rects, "the clip rectangles");
    case kClipPath:
      return PathDataPart(clip.path);
    default:
      return Fail(error_, clip.pos, "clip.kind", "clip kind " + std::to_string(clip.kind) + " is unknown");
  }
}

// Used for a path record's own path and for a clip of the path kind. It takes the declared bytes
// first, so the walk cannot leave them, and then checks their structure.
bool RecordParser::PathDataPart(PathData& path) {
  path.pos = in_.pos();
  if (!in_.U32(path.size)) return Short("the path data size");
  if (!Take(path.size, path.data, "the path data")) return false;
  PathError pe;
  // With no callbacks the walk serves only as a check. Its offset counts from the path data, so
  // the 4 bytes of the size field and path.pos turn it into a journal position.
  if (!WalkPath(path.data, nullptr, nullptr, &pe))
    return Fail(error_, path.pos + 4 + pe.offset, "path.data", std::string(pe.what));
  return true;
}

// Checks the header, then takes the coded bytes without decoding them. Their number is not in the
// header: index selects it from the bitmap-size list. exactSize is null except for a pattern
// brush, which stores a length of its own.
bool RecordParser::BitmapPart(Bitmap& bm, const uint64_t* exactSize) {
  bm.pos = in_.pos();
  Bytes h;
  if (!Take(layout::kBitmapHeaderSize, h, "the bitmap header")) return false;
  bm.index = Le32(h.data());
  bm.paletteId = Le32(h.data() + 4);
  bm.width = LeI32(h.data() + 8);
  bm.height = LeI32(h.data() + 12);
  bm.bpp = Le16(h.data() + 16);
  bm.compression = Le16(h.data() + 18);
  if (!IsValidBpp(bm.bpp)) return Fail(error_, bm.pos, "bitmap.bpp", std::to_string(bm.bpp) + " bits per pixel");
  // Each run-length form belongs to one depth, 1 to 8 bpp and 2 to 4 bpp; tiled data, 0, goes with
  // every valid depth.
  if (bm.compression > layout::kBitmapRle4 || (bm.compression == layout::kBitmapRle8 && bm.bpp != 8) ||
      (bm.compression == layout::kBitmapRle4 && bm.bpp != 4))
    return Fail(error_, bm.pos, "bitmap.compression", "compression " + std::to_string(bm.compression) + " at " +
                                                          std::to_string(bm.bpp) + " bpp");
  // The height is negated in 64 bits because the magnitude of -2147483648 does not fit in an
  // int32_t.
  const int64_t rows = bm.height < 0 ? -int64_t{bm.height} : int64_t{bm.height};
  if (bm.width <= 0 || rows == 0)
    return Fail(error_, bm.pos, "bitmap.dimensions", "a bitmap has a positive width and at least one row");
  const uint64_t stride = RowBytes(bm.bpp, static_cast<uint64_t>(bm.width));
  // Width and depth are positive by now, so stride is at least 1 and the division is defined. At
  // 24 bpp and 10,000 pixels a row has 30,000 bytes, and the cap of 268,435,456 admits 8,947 rows.
  if (static_cast<uint64_t>(rows) > limits::kMaxBitmapBytes / stride)
    return Fail(error_, bm.pos, "bitmap.size", "the bitmap exceeds the reader's cap");
  // Without a size list no bitmap can be measured, so a null list refuses every bitmap.
  if (ctx_.bitmapSizes == nullptr || bm.index >= ctx_.bitmapSizes->size())
    return Fail(error_, bm.pos, "bitmap.index", "index " + std::to_string(bm.index) + " is outside the bitmap-size list");
  const uint64_t size = (*ctx_.bitmapSizes)[bm.index];
  // A pattern's length covers the 20-byte header too: with 300 bytes of data it must be 320.
  if (exactSize != nullptr && *exactSize != layout::kBitmapHeaderSize + size)
    return Fail(error_, rec_.pos, "brush.length", "the pattern length differs from its bitmap's header and data");
  return Take(size, bm.data, "the bitmap data");
}

}  // namespace

// Copies field by field because the stored layout is unpadded, with WORDs at odd offsets such as
// 37. It checks no bounds: p must point at kJobFinishSize readable bytes. OffsetOf runs at compile
// time, so a misspelt field name does not build.
JobFinishRec ReadJobFinishRec(const uint8_t* p) {
  JobFinishRec r{};
  auto w = [p](uint16_t off) { return Le16(p + off); };
  using layout::kJobFinish;
  r.reserved0 = w(OffsetOf(kJobFinish, "reserved0"));
  r.wBooklet = w(OffsetOf(kJobFinish, "wBooklet"));
  r.wBorderKind = w(OffsetOf(kJobFinish, "wBorderKind"));
  r.wBorderMarks = w(OffsetOf(kJobFinish, "wBorderMarks"));
  r.crBorder = Le32(p + OffsetOf(kJobFinish, "crBorder"));
  r.wLineStyle = w(OffsetOf(kJobFinish, "wLineStyle"));
  r.wLineWidth = w(OffsetOf(kJobFinish, "wLineWidth"));
  r.wLineWidth2 = w(OffsetOf(kJobFinish, "wLineWidth2"));
  r.wLineGap = w(OffsetOf(kJobFinish, "wLineGap"));
  // The four extras are adjacent WORDs from offset 20, stored as left, top, right, bottom.
  for (int i = 0; i < 4; ++i) r.wBorderExtra[i] = w(static_cast<uint16_t>(OffsetOf(kJobFinish, "wBorderExtraLeft") + 2 * i));
  r.wRotKind = w(OffsetOf(kJobFinish, "wRotKind"));
  r.wRotPortrait = w(OffsetOf(kJobFinish, "wRotPortrait"));
  r.wRotLandscape = w(OffsetOf(kJobFinish, "wRotLandscape"));
  r.bRotFlip1 = p[OffsetOf(kJobFinish, "bRotFlip1")];
  r.bRotFlip2 = p[OffsetOf(kJobFinish, "bRotFlip2")];
  r.bRotFlip3 = p[OffsetOf(kJobFinish, "bRotFlip3")];
  r.wRotMode = w(OffsetOf(kJobFinish, "wRotMode"));
  r.wRotPortrait2 = w(OffsetOf(kJobFinish, "wRotPortrait2"));
  r.wRotLandscape2 = w(OffsetOf(kJobFinish, "wRotLandscape2"));
  r.wAnglePortrait = w(OffsetOf(kJobFinish, "wAnglePortrait"));
  r.wAngleLandscape = w(OffsetOf(kJobFinish, "wAngleLandscape"));
  r.wPageLayoutKind = w(OffsetOf(kJobFinish, "wPageLayoutKind"));
  r.reserved49 = w(OffsetOf(kJobFinish, "reserved49"));
  r.wLayoutType = w(OffsetOf(kJobFinish, "wLayoutType"));
  r.wNupColumns = w(OffsetOf(kJobFinish, "wNupColumns"));
  r.wNupRows = w(OffsetOf(kJobFinish, "wNupRows"));
  r.wPageOrder = w(OffsetOf(kJobFinish, "wPageOrder"));
  r.bInstructionPages = p[OffsetOf(kJobFinish, "bInstructionPages")];
  r.wBookletGutter = w(OffsetOf(kJobFinish, "wBookletGutter"));
  r.wBookletCreep = w(OffsetOf(kJobFinish, "wBookletCreep"));
  r.wSignaturePages = w(OffsetOf(kJobFinish, "wSignaturePages"));
  r.wPosition = w(OffsetOf(kJobFinish, "wPosition"));
  r.wScalePercent = w(OffsetOf(kJobFinish, "wScalePercent"));
  r.wBorderUnits = w(OffsetOf(kJobFinish, "wBorderUnits"));
  r.wPageChangeMode = w(OffsetOf(kJobFinish, "wPageChangeMode"));
  r.wPosterOverlap = w(OffsetOf(kJobFinish, "wPosterOverlap"));
  r.wJobFinishFlags = w(OffsetOf(kJobFinish, "wJobFinishFlags"));
  return r;
}

bool ParseRecord(const ParseContext& ctx, uint64_t pos, uint64_t limit, Record& out, ParseError* error) {
  // The reader would quietly clamp a position past its end, so it is refused here, where the
  // position asked for can still be reported.
  if (pos >= ctx.journal.size() || pos >= limit)
    return Fail(error, pos, "count.bounds", "a record position outside the journal");
  return RecordParser(ctx, pos, limit, out, error).Run();
}

// Splits the block into entries of a WORD, a DWORD size and that many bytes. Each entry uses at
// least 6 bytes, so the loop ends, and 1 to 5 bytes left over are an error. An empty block gives
// no entries and succeeds; after a failure, out holds the entries before the bad one.
bool ParseEscapeBlock(Bytes block, uint64_t blockPos, std::vector<EscapeEntry>& out, ParseError* error) {
  out.clear();
  le::Reader in(block);
  while (in.remaining() > 0) {
    EscapeEntry e;
    // blockPos turns the offset inside the block into a journal position, for the entry as well as
    // for the error.
    e.pos = blockPos + in.pos();
    if (!in.U16(e.escape) || !in.U32(e.size) || !in.Take(e.size, e.data))
      return Fail(error, e.pos, "dochead.escapes", "an escape runs past the escape block");
    out.push_back(e);
  }
  return true;
}

bool CheckDevmodeSize(Bytes devmode, uint64_t pos, ParseError* error) {
  // This test must come first, since it guarantees that the two size fields at offsets 68 and 70
  // can be read.
  if (devmode.size() < devmode::kMinSize)
    return Fail(error, pos, "devmode.size", "a DEVMODE of " + std::to_string(devmode.size()) + " bytes");
  // The sum is formed in 32 bits, as two WORDs can exceed 65,535. A public part of 220 with 1,000
  // driver bytes must arrive as exactly 1,220 bytes.
  const uint32_t own = uint32_t{Le16(devmode.data() + devmode::kSize)} + Le16(devmode.data() + devmode::kDriverExtra);
  if (own != devmode.size())
    return Fail(error, pos, "devmode.size",
                "the DEVMODE's size " + std::to_string(devmode.size()) + " differs from dmSize + dmDriverExtra " +
                    std::to_string(own));
  return true;
}

bool HasPlayerMarker(Bytes devmode) {
  if (devmode.size() < devmode::kMinSize) return false;
  // One of the two field bits is enough, but both display values must match.
  return (Le32(devmode.data() + devmode::kFields) & marker::kFields) != 0 &&
         Le32(devmode.data() + devmode::kDisplayFlags) == marker::kDisplayFlags &&
         Le32(devmode.data() + devmode::kDisplayFrequency) == marker::kDisplayFrequency;
}

// Works backwards from the last 24 bytes. Error positions are file offsets until the total length
// has been accepted, and journal positions after that.
bool OpenJournal(Bytes file, Journal& out, ParseError* error) {
  out = Journal{};
  out.file = file;
  const uint64_t size = file.size();
  if (size < layout::kTrailerSize) return Fail(error, 0, "trailer.size", "the file is shorter than a trailer");
  const uint64_t at = size - layout::kTrailerSize;
  const uint8_t* t = file.data() + at;
  Trailer& tr = out.trailer;
  tr.magic = Le32(t);
  tr.pages = Le32(t + 4);
  tr.jobFinishPos = Le32(t + 8);
  tr.summaryPos = Le32(t + 12);
  tr.bitmapListPos = Le32(t + 16);
  tr.totalLength = Le32(t + 20);
  if (tr.magic != layout::kTrailerMagic) return Fail(error, at, "trailer.magic", "no \"JFDS\" trailer at the end");
  if (tr.totalLength < layout::kTrailerSize || tr.totalLength > size)
    return Fail(error, at, "trailer.total", "total length " + std::to_string(tr.totalLength) + " of a file of " +
                                                std::to_string(size) + " bytes");
  // The journal may be preceded by other bytes, and its positions count from its own start. In a
  // file of 1,000 bytes with a total length of 900, base is 100 and trailerPos is 876.
  out.base = size - tr.totalLength;
  out.bytes = file.subspan(out.base);
  out.trailerPos = tr.totalLength - layout::kTrailerSize;
  const uint64_t end = out.trailerPos;
  // Enforces the order bitmap list, page summary, record 4, trailer. A bitmapListPos of 0 means
  // that there is no list, so it is exempt. The order also keeps the subtraction in the page check
  // below from wrapping.
  if (tr.jobFinishPos >= end || tr.summaryPos >= end || tr.bitmapListPos >= end || tr.summaryPos >= tr.jobFinishPos ||
      (tr.bitmapListPos != 0 && tr.bitmapListPos >= tr.summaryPos))
    return Fail(error, out.trailerPos, "trailer.positions",
                "the trailer's positions lie outside the journal or out of order");
  if (out.bytes[tr.jobFinishPos] != JR_JOBFINISH)
    return Fail(error, tr.jobFinishPos, "trailer.jobfinish", "the trailer's record 4 is no record 4");
  // A page entry takes 33 bytes with its type byte, so 10 pages need at least 330 bytes before
  // record 4. More is allowed, because DEVMODE records may stand in the summary too.
  if (tr.pages == 0 || uint64_t{tr.pages} * (1 + layout::kPageEntrySize) > tr.jobFinishPos - tr.summaryPos)
    return Fail(error, out.trailerPos, "trailer.pages",
                std::to_string(tr.pages) + " pages do not fit the page summary");
  if (tr.bitmapListPos != 0) {
    // The reader's span ends where the page summary starts, so a list that would reach into it
    // fails as a plain short read.
    le::Reader in(out.bytes.first(tr.summaryPos), tr.bitmapListPos);
    uint32_t n = 0;
    // Testing the whole list before the resize keeps a false count from causing a huge allocation,
    // and it is why the reads below need no check.
    if (!in.U32(n) || !in.Has(4 * uint64_t{n}))
      return Fail(error, tr.bitmapListPos, "bitmaplist.bounds", "the bitmap-size list runs into the page summary");
    out.bitmapSizes.resize(n);
    for (auto& s : out.bitmapSizes) in.U32(s);
  }
  return true;
}

}  // namespace velq::journal
