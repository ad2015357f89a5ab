// Builds journals from explicit values, for every record type including those no writer
// produces. It works out positions, ids, page entries, the bitmap-size list, the page summary and
// the trailer itself. Bitmaps are encoded in their plainest valid form (literal groups, one-pixel
// runs), at random in every valid form (bitmap_forms.h), or taken as encoded bytes; paths in the
// plainest form (DWORD counts, one full-precision DWORD group per point), in forms a test chooses,
// at random in every valid form (path_forms.h), or as encoded bytes. The builder shares no encoder
// with the journal writer. Switches each break one rule of the format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bitmap_forms.h"
#include "tests/support/path_forms.h"

namespace velq::test {

using ByteVec = std::vector<uint8_t>;

// A 220-byte public DEVMODE with the player's mark: "QN-410", spec version 0x401, dmFields
// 0x601103, the orientation, paper, one copy, simplex; everything else 0.
ByteVec MarkedDevmode(int16_t paper = 9, int16_t orientation = 1);

struct JRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Path data: either subpaths of absolute 28.4 points in a form, or encoded bytes as given.
struct JPath {
  std::vector<JSubpath> subpaths;
  PathForm form;
  std::optional<ByteVec> encoded;
};

struct JClip {
  uint8_t kind = 0;  // 0 none, 1 one rectangle, 3 rectangles, 5 path
  std::vector<JRect> rects;
  JPath path;
};

// A bitmap: pixel rows in stored order (ceil(bpp x width / 8) bytes each), or encoded data.
// Compression 1 and 2 encode the rows as RLE8 and RLE4 data.
struct JBitmap {
  int32_t width = 0, height = 0;  // height < 0: rows stored top row first
  uint16_t bpp = 8, compression = 0;
  uint32_t paletteId = 0;
  std::vector<ByteVec> rows;
  std::optional<ByteVec> encoded;  // the data after the header, as given
  bool reversed = false;           // 24 bpp: the rows' channels stored in the order 2, 1, 0
};

struct JFont {
  uint32_t embeddedFont = 0;
  uint16_t unitsPerEm = 2048, avgWidth = 1000;
  std::array<float, 6> transform = {1, 0, 0, 1, 0, 0};
  int32_t extentX = 0, extentY = 0;
  uint16_t weight = 400, style = 0x40;
  uint8_t charSet = 0, outPrecision = 4, clipPrecision = 0, quality = 2, pitchAndFamily = 0, deviceFont = 0;
  std::u16string face = u"Arial";
  std::vector<uint16_t> subst;
};

struct JText {
  uint32_t fontId = 0;
  int32_t x = 0, y = 0;
  uint16_t mix = 0x0d0d;
  uint32_t foreground = 0, opaque = 0xffffff;
  uint8_t flags = 1;  // 1 advances, 2 increment, 4 extra rectangles, 8 opaque rectangle
  uint16_t accel = 0;
  JClip clip;
  JRect opaqueRect;
  std::u16string chars;
  std::vector<int32_t> advances;  // with flag 1: one per character
  uint32_t increment = 0;
  std::vector<JRect> extraRects;
};

struct JBlit {
  uint16_t rop = 0xCCCC;
  uint8_t call = 2;  // bits 0-1 of the flags, and bits 5-7 the stretch mode
  uint32_t brush = 0;
  std::array<int32_t, 4> dst = {0, 0, 1, 1}, src = {0, 0, 1, 1};
  std::array<int32_t, 2> maskOrigin = {0, 0};
  JClip clip;
  std::optional<ByteVec> colorAdjust;  // 24 bytes
  std::optional<JBitmap> source, mask;
};

struct JPathRecord {
  uint8_t flags = 2;  // 1 stroke, 2 fill
  uint16_t mix = 0x0d0d;
  uint32_t penId = 0, brush = 0;
  uint16_t fillMode = 1;
  JClip clip;
  JPath path;
};

struct JJobFinish {
  // The 78-byte record, field by field; the defaults are a plain 2-up job.
  uint16_t reserved0 = 0, wBooklet = 0, wBorderKind = 0, wBorderMarks = 0;
  uint32_t crBorder = 0;
  uint16_t wLineStyle = 0, wLineWidth = 0, wLineWidth2 = 0, wLineGap = 0;
  std::array<uint16_t, 4> wBorderExtra = {0, 0, 0, 0};
  uint16_t wRotKind = 2, wRotPortrait = 0, wRotLandscape = 0;
  uint8_t bRotFlip1 = 0, bRotFlip2 = 0, bRotFlip3 = 0;
  uint16_t wRotMode = 2, wRotPortrait2 = 0, wRotLandscape2 = 0, wAnglePortrait = 90, wAngleLandscape = 270;
  uint16_t wPageLayoutKind = 1, reserved49 = 0, wLayoutType = 3, wNupColumns = 2, wNupRows = 1, wPageOrder = 1;
  uint8_t bInstructionPages = 0;
  uint16_t wBookletGutter = 0, wBookletCreep = 0, wSignaturePages = 0, wPosition = 0x11, wScalePercent = 100,
           wBorderUnits = 0, wPageChangeMode = 0x101, wPosterOverlap = 0, wJobFinishFlags = 0x240;
  // The optional parts, written when their flags ask for them.
  uint32_t repeat = 1;
  std::vector<uint32_t> orderPortrait, orderLandscape;
  uint32_t messageId = 0;
  ByteVec messageText;  // as stored, its NUL included
};

// A job-finishing record that asks for no arrangement.
inline JJobFinish PlainJobFinish() {
  JJobFinish jf;
  jf.wLayoutType = 1;
  jf.wNupColumns = 1;
  jf.wNupRows = 1;
  jf.wJobFinishFlags = 0;
  return jf;
}

struct JDocHead {
  uint16_t flags = 0;
  std::u16string first, printer = u"P", port = u"X", output = u"X", document = u"D";
  ByteVec devmode = MarkedDevmode();
  std::vector<std::pair<uint16_t, ByteVec>> escapes;  // the block before the document
};

class JournalBuilder {
 public:
  enum class Break {
    NoTrailer,            // the journal ends after record 4
    TotalOffByOne,        // the trailer's total length one more than the journal
    WrongTypeReference,   // a path record's pen id names a palette record
    Devmode219,           // record 1's DEVMODE of 219 bytes (dmSize 219)
    OddNameLength,        // a printer name of 3 bytes
    ResetDevInPage,       // a record 2 inside page 1
    SecondDocHead,        // a second record 1 inside page 1
    SizeIndexOutOfRange,  // a bitmap whose index lies beyond the size list
  };

  // Before the first page: the bytes before the journal, record 1's values, the switches.
  JournalBuilder& Prefix(ByteVec bytes);
  JournalBuilder& DocHead(JDocHead doc);
  JournalBuilder& Breaking(Break b);
  // Every path written in the plainest form afterwards takes a form at random instead, the k-th
  // one from seed + k.
  JournalBuilder& PathVariety(uint32_t seed);
  // Likewise for bitmaps given as rows: the k-th one in a form at random from seed + k.
  JournalBuilder& BitmapVariety(uint32_t seed);
  // The forms of the bitmaps encoded so far.
  const BitmapFormUse& BitmapFormsUsed() const { return bitmapForms_; }

  // Pages: each record goes into the open page; Begin opens one (record 1 first when missing).
  JournalBuilder& BeginPage(uint16_t paper = 9, uint16_t orientation = 1, std::optional<ByteVec> resetDevmode = {});
  uint32_t EndPage(int lengthDelta = 0);  // the page's first position; lengthDelta alters its entry

  // Object records return their ids (their positions).
  uint32_t Font(const JFont& f);
  uint32_t DFont();
  uint32_t HatchBrush(uint32_t fg, uint32_t bg, uint16_t hatch);
  uint32_t HollowBrush();
  uint32_t PatternBrush(JBitmap bitmap);
  uint32_t GeometricPen(uint32_t brush, uint32_t style, int32_t width, int32_t mitre,
                        std::vector<uint32_t> entries = {});
  uint32_t CosmeticPen(uint8_t style, uint8_t flags, uint16_t width, uint32_t colour);
  uint32_t Palette(std::vector<uint32_t> colours, uint32_t bitfields = 0);
  uint32_t EmbeddedFont(const ByteVec& ttf);
  uint32_t Text(const JText& t);
  uint32_t Blit(const JBlit& b);
  uint32_t Path(const JPathRecord& p);
  uint32_t Escape(uint16_t esc, const ByteVec& data);
  uint32_t Debug(const ByteVec& a, const ByteVec& b);
  uint32_t DestroyObject(uint8_t type, uint32_t id);
  uint32_t Bare(uint8_t type);          // a record without payload (5 excepted: use EndPage)
  uint32_t Raw(const ByteVec& bytes);   // bytes as given, e.g. a type outside the table

  JournalBuilder& JobFinish(JJobFinish jf);

  // The prefix and the journal: record 1, the pages, the size list, the summary, record 4 and the
  // trailer. Called once.
  ByteVec Build();
  uint32_t pos() const { return static_cast<uint32_t>(body_.size()); }

 private:
  struct Page {
    uint32_t pos = 0, length = 0;
    uint16_t paper = 9, orientation = 1;
    std::optional<ByteVec> resetDevmode;
  };
  void EnsurePage();
  uint32_t Start(uint8_t type);
  void Put8(uint8_t v) { body_.push_back(v); }
  void Put16(uint16_t v);
  void Put32(uint32_t v);
  void PutRect(const JRect& r);
  void PutClip(const JClip& c);
  void PutPath(const JPath& p);
  void PutBitmap(const JBitmap& b);
  ByteVec EncodeBitmap(const JBitmap& b);

  ByteVec prefix_, body_;
  std::optional<JDocHead> doc_;
  bool docWritten_ = false, pageOpen_ = false, indexOutOfRange_ = false;
  std::set<Break> breaks_;
  std::vector<Page> pages_;
  std::vector<uint32_t> sizes_;
  JJobFinish jobFinish_;
  std::optional<uint32_t> varietySeed_;
  uint32_t pathsWritten_ = 0;
  std::optional<uint32_t> bitmapSeed_;
  uint32_t bitmapsWritten_ = 0;
  BitmapFormUse bitmapForms_;
};

}  // namespace velq::test
