/*
 * Writes print journals as little-endian byte streams, with switches that plant chosen faults. The
 * first page to open, by BeginPage or by the first record, writes the document head, so DocHead
 * and the breaks that touch the head or the first page must be set before then. Record methods
 * other than Raw go through Start and return the record's position, which later records use as an
 * object id. Page data and bitmap sizes are gathered in pages_ and sizes_ until Build appends them
 * with the job finish record and the trailer.
 */
#include "tests/support/journal_builder.h"

#include <cstring>

namespace velq::test {
namespace {

void Le16At(ByteVec& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Le32At(ByteVec& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

// A 220-byte DEVMODE, zero except for the fields set here, so dmDriverExtra at offset 70 stays 0.
// The offsets are those of DEVMODEW, whose device name takes the first 64 bytes.
ByteVec MarkedDevmode(int16_t paper, int16_t orientation) {
  ByteVec dm(220, 0);
  const char name[] = "QN-410";
  for (size_t i = 0; name[i] != 0; ++i) dm[2 * i] = static_cast<uint8_t>(name[i]);
  Le16At(dm, 64, 0x401);   // dmSpecVersion
  Le16At(dm, 68, 220);     // dmSize
  Le32At(dm, 72, 0x601103);  // orientation, paper size, copies, duplex and the mark's two bits
  Le16At(dm, 76, static_cast<uint16_t>(orientation));
  Le16At(dm, 78, static_cast<uint16_t>(paper));
  Le16At(dm, 86, 1);       // copies
  Le16At(dm, 94, 1);       // simplex
  Le32At(dm, 180, 0x205A5651);
  Le32At(dm, 184, 0x4C505344);
  return dm;
}

void JournalBuilder::Put16(uint16_t v) {
  body_.push_back(static_cast<uint8_t>(v));
  body_.push_back(static_cast<uint8_t>(v >> 8));
}
void JournalBuilder::Put32(uint32_t v) {
  for (int i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void JournalBuilder::PutRect(const JRect& r) {
  Put32(static_cast<uint32_t>(r.left));
  Put32(static_cast<uint32_t>(r.top));
  Put32(static_cast<uint32_t>(r.right));
  Put32(static_cast<uint32_t>(r.bottom));
}

JournalBuilder& JournalBuilder::Prefix(ByteVec bytes) {
  prefix_ = std::move(bytes);
  return *this;
}
JournalBuilder& JournalBuilder::DocHead(JDocHead doc) {
  doc_ = std::move(doc);
  return *this;
}
JournalBuilder& JournalBuilder::Breaking(Break b) {
  breaks_.insert(b);
  return *this;
}
JournalBuilder& JournalBuilder::JobFinish(JJobFinish jf) {
  jobFinish_ = std::move(jf);
  return *this;
}

void JournalBuilder::EnsurePage() {
  if (!pageOpen_) BeginPage();
}

// Opening the first page writes the document head, so EnsurePage must run before the position is
// taken, or the returned id would point at the head instead of the record.
uint32_t JournalBuilder::Start(uint8_t type) {
  EnsurePage();
  const uint32_t at = pos();
  Put8(type);
  return at;
}

JournalBuilder& JournalBuilder::BeginPage(uint16_t paper, uint16_t orientation, std::optional<ByteVec> resetDevmode) {
  if (!docWritten_) {
    docWritten_ = true;
    JDocHead d = doc_.value_or(JDocHead{});
    auto name = [](const std::u16string& s) {
      ByteVec b;
      for (char16_t c : s) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
      }
      return b;
    };
    ByteVec names[5] = {name(d.first), name(d.printer), name(d.port), name(d.output), name(d.document)};
    // One extra byte makes the printer name's length odd. The length written below includes it, so
    // the rest of the head still lines up.
    if (breaks_.count(Break::OddNameLength) != 0) names[1].push_back('x');
    if (breaks_.count(Break::Devmode219) != 0) {
      // Content and dmSize change together, so the two agree on 219. The resize also makes sure
      // that offsets 68 to 71 exist for the writes below.
      d.devmode.resize(219);
      Le16At(d.devmode, 68, 219);
      Le16At(d.devmode, 70, 0);
    }
    uint32_t escBytes = 0;
    // Each escape costs 2 bytes of code and 4 of length besides its data: data of 10 and 0 bytes
    // give 16 + 6 = 22.
    for (const auto& e : d.escapes) escBytes += 6 + static_cast<uint32_t>(e.second.size());
    Put8(1);
    Put16(6);
    Put8(2);
    Put8(3);
    Put16(d.flags);
    for (const ByteVec& n : names) Put16(static_cast<uint16_t>(n.size()));
    Put16(static_cast<uint16_t>(d.devmode.size()));
    Put32(escBytes);
    for (const ByteVec& n : names) body_.insert(body_.end(), n.begin(), n.end());
    body_.insert(body_.end(), d.devmode.begin(), d.devmode.end());
    for (const auto& e : d.escapes) {
      Put16(e.first);
      Put32(static_cast<uint32_t>(e.second.size()));
      body_.insert(body_.end(), e.second.begin(), e.second.end());
    }
  }
  if (pageOpen_) EndPage();
  // Set before the switches below, since Palette, Path and Blit pass through Start, which would
  // otherwise call BeginPage again.
  pageOpen_ = true;
  Page p;
  p.pos = pos();
  p.paper = paper;
  p.orientation = orientation;
  p.resetDevmode = std::move(resetDevmode);
  pages_.push_back(p);
  if (pages_.size() == 1) {
    // The switches that put a faulty record into the first page.
    if (breaks_.count(Break::ResetDevInPage) != 0) {
      // Build writes this record type among the page summaries; here the same record stands inside
      // the page itself.
      const ByteVec dm = MarkedDevmode();
      Put8(2);
      Put16(static_cast<uint16_t>(dm.size()));
      body_.insert(body_.end(), dm.begin(), dm.end());
    }
    if (breaks_.count(Break::SecondDocHead) != 0) {
      const ByteVec dm = MarkedDevmode();
      Put8(1);
      Put16(6);
      Put8(2);
      Put8(3);
      for (int i = 0; i < 6; ++i) Put16(0);
      Put16(static_cast<uint16_t>(dm.size()));
      Put32(0);
      body_.insert(body_.end(), dm.begin(), dm.end());
    }
    if (breaks_.count(Break::WrongTypeReference) != 0) {
      const uint32_t palette = Palette({0xFFFFFF, 0});
      JPathRecord rec;
      rec.flags = 1;
      rec.penId = palette;
      rec.path.subpaths.push_back({0x0B, {{16, 16}, {160, 16}, {160, 160}}});
      Path(rec);
    }
    if (breaks_.count(Break::SizeIndexOutOfRange) != 0) {
      JBlit b;
      JBitmap bm;
      bm.width = 1;
      bm.height = 1;
      bm.bpp = 8;
      bm.rows = {{7}};
      b.source = bm;
      // PutBitmap consumes this flag, so just the next bitmap written gets the bad index.
      indexOutOfRange_ = true;
      Blit(b);
    }
  }
  return *this;
}

// Without an open page this opens one first, which yields an empty page. The end byte counts: a
// page starting at 300 whose end byte is at 340 gets 341 - 300 = 41. A nonzero lengthDelta
// falsifies the stored length and leaves the bytes alone.
uint32_t JournalBuilder::EndPage(int lengthDelta) {
  EnsurePage();
  Put8(5);
  Page& p = pages_.back();
  p.length = static_cast<uint32_t>(static_cast<int64_t>(pos()) - p.pos + lengthDelta);
  pageOpen_ = false;
  return p.pos;
}

uint32_t JournalBuilder::Font(const JFont& f) {
  const uint32_t at = Start(11);
  Put32(at);
  Put32(f.embeddedFont);
  Put16(f.unitsPerEm);
  Put16(f.avgWidth);
  for (float m : f.transform) {
    uint32_t v;
    std::memcpy(&v, &m, sizeof v);
    Put32(v);
  }
  Put32(static_cast<uint32_t>(f.extentX));
  Put32(static_cast<uint32_t>(f.extentY));
  Put16(f.weight);
  Put16(f.style);
  Put8(f.charSet);
  Put8(f.outPrecision);
  Put8(f.clipPrecision);
  Put8(f.quality);
  Put8(f.pitchAndFamily);
  // The lengths of face and subst count 16-bit units and are stored in one byte, so neither may
  // exceed 255.
  Put8(static_cast<uint8_t>(f.face.size()));
  Put8(f.deviceFont);
  Put8(static_cast<uint8_t>(f.subst.size()));
  for (char16_t c : f.face) Put16(c);
  for (uint16_t c : f.subst) Put16(c);
  return at;
}

uint32_t JournalBuilder::DFont() { return Start(10); }

// Hatch, hollow and pattern brushes share record type 15; the byte after the id tells them apart
// as 2, 1 and 3.
uint32_t JournalBuilder::HatchBrush(uint32_t fg, uint32_t bg, uint16_t hatch) {
  const uint32_t at = Start(15);
  Put32(at);
  Put8(2);
  Put8(0);
  Put32(fg);
  Put32(bg);
  Put16(hatch);
  return at;
}

uint32_t JournalBuilder::HollowBrush() {
  const uint32_t at = Start(15);
  Put32(at);
  Put8(1);
  Put8(0);
  return at;
}

uint32_t JournalBuilder::PatternBrush(JBitmap bitmap) {
  const uint32_t at = Start(15);
  Put32(at);
  Put8(3);
  Put8(0);
  // Encoded ahead because the size field comes first. The 20 is the fixed part PutBitmap writes,
  // four 32-bit and two 16-bit fields, so 64 data bytes give 84.
  const ByteVec data = bitmap.encoded ? *bitmap.encoded : EncodeBitmap(bitmap);
  Put32(static_cast<uint32_t>(20 + data.size()));
  // Keeping the result stops PutBitmap from encoding again, which would advance bitmapsWritten_
  // and could give data of another size.
  bitmap.encoded = data;
  PutBitmap(bitmap);
  return at;
}

uint32_t JournalBuilder::GeometricPen(uint32_t brush, uint32_t style, int32_t width, int32_t mitre,
                                      std::vector<uint32_t> entries) {
  const uint32_t at = Start(17);
  Put32(at);
  Put32(brush);
  Put32(style);
  Put32(static_cast<uint32_t>(width));
  Put32(static_cast<uint32_t>(mitre));
  Put32(static_cast<uint32_t>(entries.size()));
  for (uint32_t e : entries) Put32(e);
  return at;
}

uint32_t JournalBuilder::CosmeticPen(uint8_t style, uint8_t flags, uint16_t width, uint32_t colour) {
  const uint32_t at = Start(16);
  Put32(at);
  Put8(style);
  Put8(flags);
  Put16(width);
  Put32(colour);
  return at;
}

uint32_t JournalBuilder::Palette(std::vector<uint32_t> colours, uint32_t bitfields) {
  const uint32_t at = Start(29);
  Put32(at);
  Put16(static_cast<uint16_t>(colours.size()));
  Put32(bitfields);
  for (uint32_t c : colours) Put32(c);
  return at;
}

uint32_t JournalBuilder::EmbeddedFont(const ByteVec& ttf) {
  const uint32_t at = Start(31);
  Put32(at);
  Put32(static_cast<uint32_t>(ttf.size() + 1));
  Put8(1);
  body_.insert(body_.end(), ttf.begin(), ttf.end());
  return at;
}

// Kind 1 holds one rectangle, a default one if the list is empty; kind 3 holds a counted list;
// kind 5 holds a path. Other kinds write just the kind byte.
void JournalBuilder::PutClip(const JClip& c) {
  Put8(c.kind);
  if (c.kind == 1) {
    PutRect(c.rects.empty() ? JRect{} : c.rects.front());
  } else if (c.kind == 3) {
    Put32(static_cast<uint32_t>(c.rects.size()));
    for (const JRect& r : c.rects) PutRect(r);
  } else if (c.kind == 5) {
    PutPath(c.path);
  }
}

JournalBuilder& JournalBuilder::PathVariety(uint32_t seed) {
  varietySeed_ = seed;
  return *this;
}

// Ready-encoded data goes out unchanged and is not counted. Otherwise, once a variety seed is set,
// a plain form gets that seed plus the count of paths encoded so far, so the path after one seeded
// with 101 gets 102. Clip paths count too, and in a path record the clip is encoded before the
// path.
void JournalBuilder::PutPath(const JPath& p) {
  ByteVec data;
  if (p.encoded) {
    data = *p.encoded;
  } else {
    PathForm form = p.form;
    if (varietySeed_ && form.mode == PathForm::Mode::Plain) {
      form.mode = PathForm::Mode::Variety;
      form.seed = *varietySeed_ + pathsWritten_;
    }
    ++pathsWritten_;
    data = EncodePathData(p.subpaths, form);
  }
  Put32(static_cast<uint32_t>(data.size()));
  body_.insert(body_.end(), data.begin(), data.end());
}

JournalBuilder& JournalBuilder::BitmapVariety(uint32_t seed) {
  bitmapSeed_ = seed;
  return *this;
}

ByteVec JournalBuilder::EncodeBitmap(const JBitmap& b) {
  BitmapForm form;
  if (bitmapSeed_) {
    form.mode = BitmapForm::Mode::Variety;
    form.seed = *bitmapSeed_ + bitmapsWritten_;
  }
  ++bitmapsWritten_;
  const auto width = static_cast<uint32_t>(b.width);
  // A negative height still means that many rows, so -3 gives 3. Negating in 64 bits keeps the
  // lowest 32-bit value from overflowing.
  const uint32_t count = static_cast<uint32_t>(b.height < 0 ? -int64_t{b.height} : int64_t{b.height});
  std::vector<ByteVec> rows;
  // The call to at throws when the bitmap has fewer rows than its height; surplus rows are
  // ignored.
  for (uint32_t y = 0; y < count; ++y) rows.push_back(b.rows.at(y));
  if (b.compression == 1 || b.compression == 2)
    return EncodeRunLengthData(width, b.compression == 1 ? 8 : 4, rows, form, &bitmapForms_);
  return EncodeTiledData(width, b.bpp, rows, b.reversed, form, &bitmapForms_);
}

void JournalBuilder::PutBitmap(const JBitmap& b) {
  const ByteVec data = b.encoded ? *b.encoded : EncodeBitmap(b);
  // A bitmap names its data size by an index into the list that Build writes, so sizes_ must keep
  // the order in which entries are added.
  uint32_t index = static_cast<uint32_t>(sizes_.size());
  if (indexOutOfRange_) {
    indexOutOfRange_ = false;
    index += 1000;
  } else {
    sizes_.push_back(static_cast<uint32_t>(data.size()));
  }
  Put32(index);
  Put32(b.paletteId);
  Put32(static_cast<uint32_t>(b.width));
  Put32(static_cast<uint32_t>(b.height));
  Put16(b.bpp);
  Put16(b.compression);
  body_.insert(body_.end(), data.begin(), data.end());
}

uint32_t JournalBuilder::Text(const JText& t) {
  const uint32_t at = Start(20);
  Put32(t.fontId);
  Put32(static_cast<uint32_t>(t.x));
  Put32(static_cast<uint32_t>(t.y));
  Put32(static_cast<uint32_t>(t.chars.size()));
  Put16(t.mix);
  Put32(t.foreground);
  Put32(t.opaque);
  Put8(t.flags);
  Put16(t.accel);
  PutClip(t.clip);
  if ((t.flags & 8) != 0) PutRect(t.opaqueRect);
  for (char16_t c : t.chars) Put16(c);
  if ((t.flags & 1) != 0)
    for (int32_t a : t.advances) Put32(static_cast<uint32_t>(a));
  if ((t.flags & 2) != 0) Put32(t.increment);
  if ((t.flags & 4) != 0) {
    Put32(static_cast<uint32_t>(t.extraRects.size()));
    for (const JRect& r : t.extraRects) PutRect(r);
  }
  return at;
}

uint32_t JournalBuilder::Blit(const JBlit& b) {
  const uint32_t at = Start(28);
  Put16(b.rop);
  // Bits 0x04, 0x08 and 0x10 announce the optional parts: call 1 with a source and a mask gives
  // 0x0D.
  Put8(static_cast<uint8_t>(b.call | (b.source ? 0x04 : 0) | (b.mask ? 0x08 : 0) | (b.colorAdjust ? 0x10 : 0)));
  Put32(b.brush);
  for (int32_t v : b.dst) Put32(static_cast<uint32_t>(v));
  for (int32_t v : b.src) Put32(static_cast<uint32_t>(v));
  for (int32_t v : b.maskOrigin) Put32(static_cast<uint32_t>(v));
  PutClip(b.clip);
  if (b.colorAdjust) body_.insert(body_.end(), b.colorAdjust->begin(), b.colorAdjust->end());
  if (b.source) PutBitmap(*b.source);
  if (b.mask) PutBitmap(*b.mask);
  return at;
}

uint32_t JournalBuilder::Path(const JPathRecord& p) {
  const uint32_t at = Start(30);
  Put8(p.flags);
  Put16(p.mix);
  Put32(p.penId);
  Put32(p.brush);
  Put16(p.fillMode);
  PutClip(p.clip);
  PutPath(p.path);
  return at;
}

uint32_t JournalBuilder::Escape(uint16_t esc, const ByteVec& data) {
  const uint32_t at = Start(40);
  Put16(esc);
  Put32(static_cast<uint32_t>(data.size()));
  body_.insert(body_.end(), data.begin(), data.end());
  return at;
}

uint32_t JournalBuilder::Debug(const ByteVec& a, const ByteVec& b) {
  const uint32_t at = Start(0);
  Put16(static_cast<uint16_t>(a.size()));
  Put16(static_cast<uint16_t>(b.size()));
  body_.insert(body_.end(), a.begin(), a.end());
  body_.insert(body_.end(), b.begin(), b.end());
  return at;
}

uint32_t JournalBuilder::DestroyObject(uint8_t type, uint32_t id) {
  const uint32_t at = Start(type);
  Put32(id);
  return at;
}

uint32_t JournalBuilder::Bare(uint8_t type) { return Start(type); }

// Adds no type byte, so the given bytes must bring their own; they count toward the length of the
// page.
uint32_t JournalBuilder::Raw(const ByteVec& bytes) {
  EnsurePage();
  const uint32_t at = pos();
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return at;
}

// Appends the closing parts to body_, so call it once per builder.
ByteVec JournalBuilder::Build() {
  // A journal without records still gets a document head and one empty page.
  if (pageOpen_ || pages_.empty()) EndPage();
  uint32_t listPos = 0;
  if (!sizes_.empty()) {
    listPos = pos();
    Put32(static_cast<uint32_t>(sizes_.size()));
    for (uint32_t s : sizes_) Put32(s);
  }
  const uint32_t summaryPos = pos();
  for (size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    if (p.resetDevmode) {
      Put8(2);
      Put16(static_cast<uint16_t>(p.resetDevmode->size()));
      body_.insert(body_.end(), p.resetDevmode->begin(), p.resetDevmode->end());
    }
    Put8(3);
    Put16(static_cast<uint16_t>(i + 1));
    Put32(p.length);
    Put8(3);
    body_.insert(body_.end(), 17, 0);
    Put32(p.pos);
    Put16(p.paper);
    Put16(p.orientation);
  }
  const uint32_t jobFinishPos = pos();
  const JJobFinish& j = jobFinish_;
  Put8(4);
  for (uint16_t v : {j.reserved0, j.wBooklet, j.wBorderKind, j.wBorderMarks}) Put16(v);
  Put32(j.crBorder);
  for (uint16_t v : {j.wLineStyle, j.wLineWidth, j.wLineWidth2, j.wLineGap}) Put16(v);
  for (uint16_t v : j.wBorderExtra) Put16(v);
  for (uint16_t v : {j.wRotKind, j.wRotPortrait, j.wRotLandscape}) Put16(v);
  for (uint8_t v : {j.bRotFlip1, j.bRotFlip2, j.bRotFlip3}) Put8(v);
  for (uint16_t v : {j.wRotMode, j.wRotPortrait2, j.wRotLandscape2, j.wAnglePortrait, j.wAngleLandscape,
                     j.wPageLayoutKind, j.reserved49, j.wLayoutType, j.wNupColumns, j.wNupRows, j.wPageOrder})
    Put16(v);
  Put8(j.bInstructionPages);
  for (uint16_t v : {j.wBookletGutter, j.wBookletCreep, j.wSignaturePages, j.wPosition, j.wScalePercent,
                     j.wBorderUnits, j.wPageChangeMode, j.wPosterOverlap, j.wJobFinishFlags})
    Put16(v);
  if ((j.wJobFinishFlags & 0x400) != 0) Put32(j.repeat);
  // The order tables need both flag 0x40 and page layout kind 4; one without the other writes
  // nothing here.
  if ((j.wJobFinishFlags & 0x40) != 0 && j.wPageLayoutKind == 4) {
    for (uint32_t v : j.orderPortrait) Put32(v);
    for (uint32_t v : j.orderLandscape) Put32(v);
  }
  // With both 0x08 and 0x10 set, the message id wins and the text is left out.
  if ((j.wJobFinishFlags & 0x08) != 0) {
    Put32(j.messageId);
  } else if ((j.wJobFinishFlags & 0x10) != 0) {
    Put32(static_cast<uint32_t>(j.messageText.size()));
    body_.insert(body_.end(), j.messageText.begin(), j.messageText.end());
  }
  if (breaks_.count(Break::NoTrailer) == 0) {
    // The trailer's six 32-bit values take 24 bytes and the total includes them: at position 1000
    // it is 1024, or 1025 with TotalOffByOne.
    const uint32_t total = pos() + 24 + (breaks_.count(Break::TotalOffByOne) != 0 ? 1 : 0);
    for (uint32_t v : {0x5344464Au, static_cast<uint32_t>(pages_.size()), jobFinishPos, summaryPos, listPos, total})
      Put32(v);
  }
  ByteVec out = prefix_;
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

}  // namespace velq::test
