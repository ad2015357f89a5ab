// The journal format: record types, the fixed layouts with their field offsets, the player's
// DEVMODE mark, the format's limits and the readings of the points the format leaves open.
//
// A journal is little-endian, unaligned and unpadded. A record is a type byte and a payload whose
// length follows from its type alone. Positions count from the journal's first byte, and every
// object reference is the position of the type byte of the record that defines the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velq::journal {

// Record types.
enum RecordType : uint8_t {
  JR_DEBUG = 0,           // never written: WORD a, WORD b, a + b bytes
  JR_DOCHEAD = 1,         // once, first
  JR_RESETDEV = 2,        // page summary: WORD n, n bytes of a marked DEVMODE
  JR_PAGESTART = 3,       // page summary: the page entry
  JR_JOBFINISH = 4,       // once, after the page summary
  JR_ENDPAGE = 5,         // ends each page, no payload
  JR_DFONT = 10,          // never written, no payload
  JR_FONT = 11,           // font header, face name, substitution list
  JR_DESTROYOBJECT = 12,  // never written (12, 13 and 14): DWORD id
  JR_CREATEBRUSH = 15,
  JR_COSMETICPEN = 16,    // never written: 12 bytes
  JR_GEOMETRICPEN = 17,
  JR_EXTTEXTOUT = 20,
  JR_STRETCHDIB = 28,
  JR_DIBPALETTE = 29,
  JR_STROKEANDFILL = 30,
  JR_EMBEDDEDFONT = 31,
  JR_PAGEESCAPE = 39,     // never written, no payload
  JR_ESCAPE = 40,
  JR_WRITEDEV = 41,       // never written, no payload
};

// The name of a record type ("JR_FONT"); empty for a type outside the table.
std::string_view RecordName(unsigned type);
inline bool IsKnownRecord(unsigned type) { return !RecordName(type).empty(); }
// Types that the table lists but no writer produces.
inline bool IsNeverWritten(unsigned type) {
  return type == 0 || type == 10 || (type >= 12 && type <= 14) || type == 16 || type == 39 || type == 41;
}
// Types that may stand between a page's start and its record 5 in writer output.
inline bool IsDrawingRecord(unsigned type) {
  switch (type) {
    case 11: case 15: case 17: case 20: case 28: case 29: case 30: case 31: case 40:
      return true;
    default:
      return false;
  }
}

// One field of a fixed layout; the tables below are the single statement of each layout.
enum class FieldKind : uint8_t { Unsigned, Signed, Float, Zero };
struct Field {
  std::string_view name;
  uint16_t offset;
  uint8_t width;  // 1, 2 or 4; any width for Zero
  FieldKind kind = FieldKind::Unsigned;
};

template <size_t N>
consteval bool Contiguous(const Field (&fields)[N], size_t size) {
  size_t at = 0;
  for (const Field& f : fields) {
    if (f.offset != at) return false;
    at += f.width;
  }
  return at == size;
}

template <size_t N>
consteval uint16_t OffsetOf(const Field (&fields)[N], std::string_view name) {
  for (const Field& f : fields)
    if (f.name == name) return f.offset;
  throw "no such field";  // a compile-time error in a constant expression
}

namespace layout {

constexpr Field kDocHead[] = {
    {"magic", 0, 2},          {"version", 2, 1},      {"revision", 3, 1},    {"flags", 4, 2},
    {"len0", 6, 2},           {"lenPrinter", 8, 2},   {"lenPort", 10, 2},    {"lenOutput", 12, 2},
    {"lenDocument", 14, 2},   {"cbDevmode", 16, 2},   {"cbEscapes", 18, 4},
};
constexpr size_t kDocHeadSize = 22;
constexpr uint16_t kDocHeadMagic = 6;
constexpr uint8_t kDocHeadVersion = 2, kDocHeadRevision = 3;
constexpr uint16_t kDocFlagPassThrough = 0x1, kDocFlagHidePlayer = 0x2;
constexpr size_t kDocHeadStrings = 5;  // first (empty), printer, port, output, document
static_assert(Contiguous(kDocHead, kDocHeadSize));

constexpr Field kPageEntry[] = {
    {"pageNo", 0, 2},  {"length", 2, 4},     {"flags", 6, 1},        {"zero", 7, 17, FieldKind::Zero},
    {"pos", 24, 4},    {"paperSize", 28, 2}, {"orientation", 30, 2},
};
constexpr size_t kPageEntrySize = 32;
constexpr uint8_t kPageEntryFlags = 3;
static_assert(Contiguous(kPageEntry, kPageEntrySize));

constexpr Field kJobFinish[] = {
    {"reserved0", 0, 2},        {"wBooklet", 2, 2},
    {"wBorderKind", 4, 2},      {"wBorderMarks", 6, 2},     {"crBorder", 8, 4},
    {"wLineStyle", 12, 2},      {"wLineWidth", 14, 2},      {"wLineWidth2", 16, 2},     {"wLineGap", 18, 2},
    {"wBorderExtraLeft", 20, 2}, {"wBorderExtraTop", 22, 2}, {"wBorderExtraRight", 24, 2},
    {"wBorderExtraBottom", 26, 2},
    {"wRotKind", 28, 2},        {"wRotPortrait", 30, 2},    {"wRotLandscape", 32, 2},
    {"bRotFlip1", 34, 1},       {"bRotFlip2", 35, 1},       {"bRotFlip3", 36, 1},       {"wRotMode", 37, 2},
    {"wRotPortrait2", 39, 2},   {"wRotLandscape2", 41, 2},  {"wAnglePortrait", 43, 2},
    {"wAngleLandscape", 45, 2},
    {"wPageLayoutKind", 47, 2}, {"reserved49", 49, 2},      {"wLayoutType", 51, 2},     {"wNupColumns", 53, 2},
    {"wNupRows", 55, 2},        {"wPageOrder", 57, 2},      {"bInstructionPages", 59, 1},
    {"wBookletGutter", 60, 2},  {"wBookletCreep", 62, 2},   {"wSignaturePages", 64, 2}, {"wPosition", 66, 2},
    {"wScalePercent", 68, 2},   {"wBorderUnits", 70, 2},    {"wPageChangeMode", 72, 2},
    {"wPosterOverlap", 74, 2},  {"wJobFinishFlags", 76, 2},
};
constexpr size_t kJobFinishSize = 78;
static_assert(Contiguous(kJobFinish, kJobFinishSize));
static_assert(OffsetOf(kJobFinish, "wRotKind") == 28 && OffsetOf(kJobFinish, "wPageLayoutKind") == 47);
// wJobFinishFlags bits.
constexpr uint16_t kJfCollate = 0x1, kJfManualDuplex = 0x2, kJfReverseBacks = 0x4, kJfMessageId = 0x8,
                   kJfMessageText = 0x10, kJfRightToLeft = 0x20, kJfNup = 0x40, kJfBorders = 0x80,
                   kJfScaledBorders = 0x100, kJfLayout = 0x200, kJfRepeat = 0x400, kJfBorderExtra = 0x800,
                   kJfPaddedSignatures = 0x1000;
constexpr uint16_t kLayoutKindUserOrder = 4;  // wPageLayoutKind with the two order tables

constexpr Field kFontHeader[] = {
    {"fontId", 0, 4},        {"embeddedFont", 4, 4},   {"unitsPerEm", 8, 2},    {"avgWidth", 10, 2},
    {"eM11", 12, 4, FieldKind::Float}, {"eM12", 16, 4, FieldKind::Float}, {"eM21", 20, 4, FieldKind::Float},
    {"eM22", 24, 4, FieldKind::Float}, {"eDx", 28, 4, FieldKind::Float},  {"eDy", 32, 4, FieldKind::Float},
    {"extentX", 36, 4, FieldKind::Signed}, {"extentY", 40, 4, FieldKind::Signed},
    {"weight", 44, 2},       {"style", 46, 2},         {"charSet", 48, 1},      {"outPrecision", 49, 1},
    {"clipPrecision", 50, 1}, {"quality", 51, 1},      {"pitchAndFamily", 52, 1}, {"faceLength", 53, 1},
    {"deviceFont", 54, 1},   {"substCount", 55, 1},
};
constexpr size_t kFontHeaderSize = 56;
static_assert(Contiguous(kFontHeader, kFontHeaderSize));

// Record 15: the common part, then the hatch or the pattern part.
constexpr Field kBrushHeader[] = {{"brushId", 0, 4}, {"style", 4, 1}, {"reserved", 5, 1}};
constexpr size_t kBrushHeaderSize = 6;
static_assert(Contiguous(kBrushHeader, kBrushHeaderSize));
constexpr uint8_t kBrushHollow = 1, kBrushHatch = 2, kBrushPattern = 3;
constexpr size_t kHatchBrushSize = 16;    // header, DWORD colour of 1-bits, DWORD of 0-bits, WORD HS_*
constexpr size_t kPatternBrushSize = 10;  // header, DWORD L; then L bytes of an encoded bitmap

constexpr Field kCosmeticPen[] = {
    {"penId", 0, 4}, {"style", 4, 1}, {"flags", 5, 1}, {"width", 6, 2}, {"colour", 8, 4}};
constexpr size_t kCosmeticPenSize = 12;
static_assert(Contiguous(kCosmeticPen, kCosmeticPenSize));

constexpr Field kGeometricPen[] = {
    {"penId", 0, 4},  {"brush", 4, 4},  {"style", 8, 4},
    {"width", 12, 4, FieldKind::Signed}, {"mitre", 16, 4, FieldKind::Signed}, {"styleCount", 20, 4}};
constexpr size_t kGeometricPenSize = 24;  // then styleCount DWORD entries
static_assert(Contiguous(kGeometricPen, kGeometricPenSize));

constexpr Field kTextHeader[] = {
    {"fontId", 0, 4}, {"x", 4, 4, FieldKind::Signed}, {"y", 8, 4, FieldKind::Signed}, {"count", 12, 4},
    {"mix", 16, 2},   {"foreground", 18, 4},          {"opaque", 22, 4},              {"flags", 26, 1},
    {"accel", 27, 2},
};
constexpr size_t kTextHeaderSize = 29;
static_assert(Contiguous(kTextHeader, kTextHeaderSize));
constexpr uint8_t kTextAdvances = 0x1, kTextIncrement = 0x2, kTextExtraRects = 0x4, kTextOpaqueRect = 0x8;
constexpr uint16_t kTextGlyphIndexes = 0x100;  // SO_GLYPHINDEX_TEXTOUT: bit 0 of the header's byte 28

constexpr Field kBlitHeader[] = {
    {"rop", 0, 2},  {"flags", 2, 1}, {"brush", 3, 4},
    {"dstLeft", 7, 4, FieldKind::Signed},  {"dstTop", 11, 4, FieldKind::Signed},
    {"dstWidth", 15, 4, FieldKind::Signed}, {"dstHeight", 19, 4, FieldKind::Signed},
    {"srcLeft", 23, 4, FieldKind::Signed}, {"srcTop", 27, 4, FieldKind::Signed},
    {"srcWidth", 31, 4, FieldKind::Signed}, {"srcHeight", 35, 4, FieldKind::Signed},
    {"maskX", 39, 4, FieldKind::Signed},    {"maskY", 43, 4, FieldKind::Signed},
};
constexpr size_t kBlitHeaderSize = 47;
static_assert(Contiguous(kBlitHeader, kBlitHeaderSize));
constexpr uint8_t kBlitCallMask = 0x3, kBlitSource = 0x4, kBlitMask = 0x8, kBlitColorAdjust = 0x10;
constexpr size_t kColorAdjustmentSize = 24;

constexpr Field kPalette[] = {{"paletteId", 0, 4}, {"count", 4, 2}, {"bitfields", 6, 4}};
constexpr size_t kPaletteHeaderSize = 10;  // then count DWORDs
static_assert(Contiguous(kPalette, kPaletteHeaderSize));

constexpr Field kPathHeader[] = {
    {"flags", 0, 1}, {"mix", 1, 2}, {"penId", 3, 4}, {"brush", 7, 4}, {"fillMode", 11, 2}};
constexpr size_t kPathHeaderSize = 13;
static_assert(Contiguous(kPathHeader, kPathHeaderSize));
constexpr uint8_t kPathStroke = 0x1, kPathFill = 0x2;

constexpr Field kEmbeddedFont[] = {{"fontFileId", 0, 4}, {"length", 4, 4}, {"flag", 8, 1}};
constexpr size_t kEmbeddedFontSize = 9;  // then length - 1 bytes of the font file
static_assert(Contiguous(kEmbeddedFont, kEmbeddedFontSize));

constexpr Field kEscape[] = {{"escape", 0, 2}, {"size", 2, 4}};
constexpr size_t kEscapeHeaderSize = 6;  // then size bytes; also the entries of record 1's block
static_assert(Contiguous(kEscape, kEscapeHeaderSize));
constexpr uint16_t kEscapeDownloadFace = 514;  // data: DWORD font id, DWORD 1
constexpr size_t kDownloadFaceMinSize = 6;     // the reader takes the id and a WORD

constexpr Field kDebug[] = {{"a", 0, 2}, {"b", 2, 2}};
constexpr size_t kDebugHeaderSize = 4;

constexpr Field kBitmapHeader[] = {
    {"index", 0, 4},  {"paletteId", 4, 4}, {"width", 8, 4, FieldKind::Signed},
    {"height", 12, 4, FieldKind::Signed}, {"bpp", 16, 2}, {"compression", 18, 2},
};
constexpr size_t kBitmapHeaderSize = 20;
static_assert(Contiguous(kBitmapHeader, kBitmapHeaderSize));
constexpr uint16_t kBitmapTiled = 0, kBitmapRle8 = 1, kBitmapRle4 = 2;

constexpr Field kTrailer[] = {
    {"magic", 0, 4},      {"pages", 4, 4},         {"jobFinishPos", 8, 4},
    {"summaryPos", 12, 4}, {"bitmapListPos", 16, 4}, {"totalLength", 20, 4},
};
constexpr size_t kTrailerSize = 24;
constexpr uint32_t kTrailerMagic = 0x5344464Au;  // "JFDS"
static_assert(Contiguous(kTrailer, kTrailerSize));

constexpr size_t kRectSize = 16;  // RECTL: left, top, right, bottom

}  // namespace layout

// ClipList kinds.
enum ClipKind : uint8_t { kClipNone = 0, kClipRect = 1, kClipRects = 3, kClipPath = 5 };

// BrushRef: 0 none, this bit with an RGB value a solid brush, else the position of a record 15.
constexpr uint32_t kSolidBrush = 0x80000000u;

// Path data: head byte, flags byte, point groups.
namespace path {
constexpr uint8_t kHeadHasFlags = 0x01;
constexpr unsigned kHeadWidthShift = 1;  // bits 1-2: 0 inline in bits 3-7, 1 BYTE, 2 WORD, 3 DWORD
constexpr uint8_t kBegin = 0x01, kEnd = 0x02, kResetStyle = 0x04, kClose = 0x08, kBezier = 0x10;
constexpr uint8_t kGroupFull = 0x01;     // values in 1/16 units, else whole units
constexpr unsigned kGroupFormShift = 1;  // bits 1-2: 0 nibbles, 1 int8, 2 int16, 3 int32 pairs
constexpr unsigned kMaxGroupPoints = 32;
constexpr uint32_t kNoPoints = 0xFFFFFFFFu;  // the count of a subpath with its begin point only
}  // namespace path

// Bitmap tiles: T x T pixels, T = 512 at 1 bpp and 256 otherwise.
constexpr uint32_t TileSize(unsigned bpp) { return bpp == 1 ? 512u : 256u; }
inline bool IsValidBpp(unsigned bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// `PlayerDevmodeMarker`: the mark of a DEVMODE that the journal player replays. The graphics DLL
// accepts either bit of the fields mark.
namespace marker {
constexpr uint32_t kFields = 0x00600000u;           // DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY
constexpr uint32_t kDisplayFlags = 0x205A5651u;     // the family word and a blank
constexpr uint32_t kDisplayFrequency = 0x4C505344u; // "DSPL"
}  // namespace marker

// Offsets of the public DEVMODE that the format reads.
namespace devmode {
constexpr size_t kSize = 68, kDriverExtra = 70, kFields = 72, kOrientation = 76, kPaperSize = 78,
                 kDisplayFlags = 180, kDisplayFrequency = 184;
constexpr size_t kMinSize = 220;  // the public part
}  // namespace devmode

// Limits the writers enforce, as the field widths demand.
namespace limits {
constexpr uint64_t kMaxPosition = 0xFFFFFFFFu;  // positions and lengths are DWORDs
constexpr uint32_t kMaxNameBytes = 65534;       // WORD name lengths, kept even
constexpr uint32_t kMaxFaceNameChars = 255;     // a BYTE
// A reader's cap on one decoded bitmap (width x |height| x bpp / 8).
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 28;
}  // namespace limits

// Readings of the points the format leaves open; writers and readers follow them alike.
namespace decision {
// (a) A subpath's count takes its narrowest width: inline up to 31, then BYTE, WORD, DWORD.
constexpr bool kNarrowestCount = true;
// (b) A channel-delta literal group ends before a code that fits a nibble only when three more
//     codes exist and fit as well, so the codes [0x40, 1, 2] pack to 02 40 01 02.
constexpr bool kNibbleGroupNeedsFourCodes = true;
// (c) The byte count of a message text (job-finishing flag 0x10) includes its NUL character.
constexpr bool kMessageCountsNul = true;
}  // namespace decision

}  // namespace velq::journal
