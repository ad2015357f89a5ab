// The bounds-checked parser of the journal: the trailer with the journal's base, the bitmap-size
// list, and every record of the format as a typed view into the journal's bytes. It applies the
// reader's rules; each failure names its position and its rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finishing/journal/format.h"
#include "finishing/journal/le.h"

namespace velq::journal {

struct ParseError {
  uint64_t pos = 0;       // journal position (file offset before the journal was found)
  std::string_view rule;  // a short rule name such as "count.bounds"
  std::string detail;
};

struct Trailer {
  uint32_t magic = 0, pages = 0, jobFinishPos = 0, summaryPos = 0, bitmapListPos = 0, totalLength = 0;
};

// A journal found in a file: its base, its bytes (base to the trailer's end) and the job-wide
// sections the records need.
struct Journal {
  Bytes file;
  uint64_t base = 0;
  Bytes bytes;
  Trailer trailer;
  uint64_t trailerPos = 0;  // journal position of the trailer
  std::vector<uint32_t> bitmapSizes;
};

// Reads the trailer at the file's end and the bitmap-size list, and checks the trailer's bounds
// and order. Sets the last error to ERROR_INVALID_DATA on failure.
bool OpenJournal(Bytes file, Journal& out, ParseError* error);

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PathData {
  uint64_t pos = 0;  // of its DWORD size
  uint32_t size = 0;
  Bytes data;
};

struct Clip {
  uint64_t pos = 0;
  uint8_t kind = kClipNone;
  Rect rect;
  uint32_t count = 0;
  Bytes rects;  // count RECTLs
  PathData path;
};

struct Bitmap {
  uint64_t pos = 0;  // of its header
  uint32_t index = 0, paletteId = 0;
  int32_t width = 0, height = 0;
  uint16_t bpp = 0, compression = 0;
  Bytes data;  // the size-list entry's bytes after the header
};

struct DocHead {
  uint16_t flags = 0;
  uint16_t lengths[layout::kDocHeadStrings] = {};
  uint16_t cbDevmode = 0;
  uint32_t cbEscapes = 0;
  Bytes strings[layout::kDocHeadStrings];
  Bytes devmode;
  uint64_t escapesPos = 0;
  Bytes escapes;
};

struct EscapeEntry {
  uint64_t pos = 0;
  uint16_t escape = 0;
  uint32_t size = 0;
  Bytes data;
};

struct PageEntry {
  uint16_t pageNo = 0;
  uint32_t length = 0;
  uint8_t flags = 0;
  bool zeroFilled = false;  // the 17 reserved bytes
  uint32_t pos = 0;
  uint16_t paperSize = 0, orientation = 0;
};

struct JobFinishRec {
  uint16_t reserved0, wBooklet, wBorderKind, wBorderMarks;
  uint32_t crBorder;
  uint16_t wLineStyle, wLineWidth, wLineWidth2, wLineGap, wBorderExtra[4];
  uint16_t wRotKind, wRotPortrait, wRotLandscape;
  uint8_t bRotFlip1, bRotFlip2, bRotFlip3;
  uint16_t wRotMode, wRotPortrait2, wRotLandscape2, wAnglePortrait, wAngleLandscape;
  uint16_t wPageLayoutKind, reserved49, wLayoutType, wNupColumns, wNupRows, wPageOrder;
  uint8_t bInstructionPages;
  uint16_t wBookletGutter, wBookletCreep, wSignaturePages, wPosition, wScalePercent, wBorderUnits,
      wPageChangeMode, wPosterOverlap, wJobFinishFlags;
};
JobFinishRec ReadJobFinishRec(const uint8_t* p);  // 78 bytes

struct JobFinish {
  JobFinishRec rec{};
  bool hasRepeat = false;
  uint32_t repeat = 1;
  bool hasOrder = false;
  uint64_t orderCells = 0;       // columns x rows
  Bytes orderPortrait, orderLandscape;  // orderCells DWORDs each
  bool hasMessageId = false;
  uint32_t messageId = 0;
  bool hasMessageText = false;
  Bytes messageText;  // its byte count includes the NUL
};

struct Font {
  uint32_t fontId = 0, embeddedFont = 0;
  uint8_t faceLength = 0, deviceFont = 0, substCount = 0;
  Bytes face, subst;  // UTF-16 characters, WORDs
};

struct Brush {
  uint32_t id = 0;
  uint8_t style = 0, reserved = 0;
  uint32_t foreground = 0, background = 0;  // hatch
  uint16_t hatchStyle = 0;
  uint32_t length = 0;  // pattern: header and data of the bitmap
  Bitmap bitmap;
};

struct Pen {
  uint32_t id = 0, brush = 0, style = 0;
  int32_t width = 0, mitre = 0;
  uint32_t count = 0;
  Bytes entries;
  uint8_t cosmeticStyle = 0, cosmeticFlags = 0;  // record 16
  uint32_t colour = 0;
};

struct Text {
  uint32_t fontId = 0;
  int32_t x = 0, y = 0;
  uint32_t count = 0;
  uint16_t mix = 0;
  uint32_t foreground = 0, opaque = 0;
  uint8_t flags = 0;
  uint16_t accel = 0;
  Clip clip;
  Rect opaqueRect;
  Bytes chars, advances;
  uint32_t increment = 0;
  uint32_t extraCount = 0;
  Bytes extraRects;
};

struct Blit {
  uint16_t rop = 0;
  uint8_t flags = 0;
  uint32_t brush = 0;
  int32_t dst[4] = {}, src[4] = {}, mask[2] = {};
  Clip clip;
  Bytes colorAdjust;
  bool hasSource = false, hasMask = false;
  Bitmap source, maskBitmap;
};

struct Palette {
  uint32_t id = 0;
  uint16_t count = 0;
  uint32_t bitfields = 0;
  Bytes colours;
};

struct PathRecord {
  uint8_t flags = 0;
  uint16_t mix = 0;
  uint32_t penId = 0, brush = 0;
  uint16_t fillMode = 0;
  Clip clip;
  PathData path;
};

struct EmbeddedFont {
  uint32_t id = 0, length = 0;
  uint8_t flag = 0;
  Bytes data;
};

// One record; the member of its type is filled.
struct Record {
  uint8_t type = 0;
  uint64_t pos = 0, end = 0;
  Bytes header;  // the fixed part after the type byte
  DocHead doc;
  Bytes devmode;  // records 1 and 2
  PageEntry page;
  JobFinish jobFinish;
  Font font;
  Brush brush;
  Pen pen;
  Text text;
  Blit blit;
  Palette palette;
  PathRecord path;
  EmbeddedFont embedded;
  EscapeEntry escape;
  uint16_t debugA = 0, debugB = 0;
  Bytes debugData;
  uint32_t objectId = 0;  // records 12-14
};

struct ParseContext {
  Bytes journal;
  const std::vector<uint32_t>* bitmapSizes = nullptr;  // null: the journal has no list
};

// Parses the record whose type byte is at pos; the record must end at or before limit. A type
// outside the table fails: without record lengths, nothing after it could be found.
bool ParseRecord(const ParseContext& ctx, uint64_t pos, uint64_t limit, Record& out, ParseError* error);

// One page of the page summary: its entry and the DEVMODE in force from the last record 2 before
// it (none: the document's DEVMODE of record 1).
struct SummaryPage {
  uint64_t entryPos = 0;  // of the page's record 3
  PageEntry entry;
  uint64_t resetPos = 0;  // of that record 2, 0 for none
  Bytes resetDevmode;
};
// Reads the trailer's number of pages from the page summary: records 2 and 3 only, each inside
// [summary, record 4). *end (when given) is the position after the last record 3.
bool ReadPageSummary(const Journal& j, std::vector<SummaryPage>& out, uint64_t* end, ParseError* error);
// Reads record 4 and its optional parts from the trailer's position.
bool ReadJobFinish(const Journal& j, Record& out, ParseError* error);

// The escapes of record 1's block, each {WORD escape, DWORD n, n bytes}.
bool ParseEscapeBlock(Bytes block, uint64_t blockPos, std::vector<EscapeEntry>& out, ParseError* error);

// A DEVMODE of the journal: at least the public part, and exactly dmSize + dmDriverExtra bytes.
bool CheckDevmodeSize(Bytes devmode, uint64_t pos, ParseError* error);
// The `PlayerDevmodeMarker` (either bit of the fields mark).
bool HasPlayerMarker(Bytes devmode);

}  // namespace velq::journal
