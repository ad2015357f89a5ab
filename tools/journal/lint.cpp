/*
 * Checks the structure of a journal and lists each breach with a position, a rule name and a text.
 * Run opens the journal and takes its parts in a fixed order, since the page entries and the end
 * of record 1 must be known before the pages are walked. The walk notes each record's type and
 * collects references and bitmaps, which are judged at the end. Strict mode adds rules on layout,
 * order and record types. Once something could not be read, complete_ is false and the checks of
 * page layout and of the bitmap list are left out, as they would only report consequences.
 */
#include "tools/journal/lint.h"

#include <map>
#include <set>

#include "finishing/journal/bitmap.h"
#include "finishing/journal/records.h"

namespace velq::journaltool {
namespace {

using namespace velq::journal;

// A reference of a record to another record, with the types it may name.
struct Reference {
  uint64_t from = 0;  // the using record
  // Position of the record that is referred to.
  uint32_t to = 0;
  // One match is enough: a path's pen may be cosmetic or geometric.
  std::vector<uint8_t> types;
  std::string what;
};

// One object serves one Run: the collections below only grow and are not reset.
class Linter {
 public:
  Linter(Bytes file, bool strict) : file_(file), strict_(strict) {}
  LintResult Run();

 private:
  void Add(uint64_t pos, std::string_view rule, std::string detail) {
    result_.findings.push_back({pos, std::string(rule), std::move(detail)});
  }
  // A record that does not parse: the checks that need the whole journal walked are left out.
  void Add(const ParseError& e) {
    complete_ = false;
    Add(e.pos, e.rule, e.detail);
  }
  void Summary();
  void JobFinishRecord();
  void DocHeadRecord();
  void Pages();
  void WalkPage(size_t index);
  void WalkFrom(uint64_t at, std::vector<uint64_t>& met, uint64_t& end);
  void Collect(const Record& rec);
  void BrushRef(const Record& rec, uint32_t ref, std::string what);
  void Bitmap(const Record& rec, const journal::Bitmap& bm);
  void References();
  void Bitmaps();

  Bytes file_;
  bool strict_;
  // Once false it stays false for the rest of the run.
  bool complete_ = true;
  LintResult result_;
  Journal j_;
  ParseContext ctx_;
  uint64_t streamEnd_ = 0;  // end of the pages: the size list or the summary
  // End of record 1. It stays 0 if that record cannot be read, and the range check of the pages
  // then has no lower bound.
  uint64_t docEnd_ = 0;
  std::vector<PageEntry> entries_;
  // Position of each summary entry, index for index with entries_; findings about an entry point
  // here and not at its page.
  std::vector<uint64_t> entryPos_;
  std::vector<uint64_t> pageEnds_;  // per entry: the position after its record 5, 0 when not found
  // Position and type of each record parsed in the page walks; a reference must hit one of these
  // positions.
  std::map<uint64_t, uint8_t> records_;
  std::map<uint64_t, uint64_t> endOf_;  // record position -> end of the page walk that met it (0: none)
  std::vector<Reference> refs_;
  std::vector<journal::Bitmap> bitmaps_;
};

LintResult Linter::Run() {
  ParseError err;
  if (!OpenJournal(file_, j_, &err)) {
    Add(err);
    return result_;
  }
  result_.journalFound = true;
  result_.base = j_.base;
  ctx_.journal = j_.bytes;
  ctx_.bitmapSizes = j_.trailer.bitmapListPos != 0 ? &j_.bitmapSizes : nullptr;
  streamEnd_ = j_.trailer.bitmapListPos != 0 ? j_.trailer.bitmapListPos : j_.trailer.summaryPos;
  if (strict_ && j_.trailer.bitmapListPos != 0) {
    // The list takes 4 bytes ahead of its entries and 4 for each: with 3 sizes at position 1000 it
    // ends at 1016.
    const uint64_t listEnd = j_.trailer.bitmapListPos + 4 + 4 * uint64_t{j_.bitmapSizes.size()};
    if (listEnd != j_.trailer.summaryPos)
      Add(listEnd, "layout.contiguous", "the page summary does not follow the bitmap-size list");
  }
  // The order matters: DocHeadRecord needs the entries from Summary, Pages needs docEnd_ from
  // DocHeadRecord, and the last two work on what Pages has collected.
  Summary();
  JobFinishRecord();
  DocHeadRecord();
  Pages();
  References();
  Bitmaps();
  return result_;
}

void Linter::Summary() {
  std::vector<SummaryPage> pages;
  uint64_t end = 0;
  ParseError err;
  if (!ReadPageSummary(j_, pages, &end, &err)) {
    Add(err);
    // The entries stay empty, so no page is walked, and complete_ is already false.
    return;
  }
  uint64_t lastReset = 0;
  for (const SummaryPage& p : pages) {
    entries_.push_back(p.entry);
    entryPos_.push_back(p.entryPos);
    // Neighbouring pages under the same record 2 have the same resetPos, so its DEVMODE is checked
    // once for the run of them. Pages at resetPos 0 match the starting value and are not checked.
    if (strict_ && p.resetPos != lastReset && !HasPlayerMarker(p.resetDevmode))
      Add(p.resetPos, "devmode.marker", "record 2's DEVMODE lacks the player's mark");
    lastReset = p.resetPos;
  }
  if (strict_ && end != j_.trailer.jobFinishPos)
    Add(end, "layout.contiguous", "record 4 does not follow the page summary's last entry");
}

void Linter::JobFinishRecord() {
  Record rec;
  ParseError err;
  if (!ReadJobFinish(j_, rec, &err)) {
    Add(err);
    return;
  }
  if (!strict_) return;
  if (rec.end != j_.trailerPos)
    Add(rec.end, "layout.total", "the journal's bytes do not end where its trailer begins");
  const JobFinish& jf = rec.jobFinish;
  if (jf.hasMessageText) {
    const Bytes t = jf.messageText;
    // The text needs at least one unit, an even number of bytes and a zero unit at its end: 41 00
    // 00 00 passes, 41 00 does not.
    if (t.size() < 2 || t.size() % 2 != 0 || t[t.size() - 1] != 0 || t[t.size() - 2] != 0)
      Add(rec.pos, "jobfinish.message", "the message text is UTF-16 and counts its NUL");
  }
}

void Linter::DocHeadRecord() {
  // A record's first byte is its type. The test for emptiness must come first.
  if (j_.bytes.empty() || j_.bytes[0] != JR_DOCHEAD) {
    Add(0, "dochead.type", "the journal does not start with record 1");
    complete_ = false;
    return;
  }
  Record rec;
  ParseError err;
  if (!ParseRecord(ctx_, 0, streamEnd_, rec, &err)) {
    Add(err);
    return;
  }
  docEnd_ = rec.end;
  // The entries need not be sorted by position, so the lowest one is searched. Without entries the
  // limit is the end of the stream.
  uint64_t firstPage = streamEnd_;
  for (const PageEntry& e : entries_) firstPage = std::min<uint64_t>(firstPage, e.pos);
  if (docEnd_ > firstPage) Add(0, "dochead.fit", "record 1 reaches into the first page");
  if (strict_ && !HasPlayerMarker(rec.devmode))
    Add(0, "devmode.marker", "record 1's DEVMODE lacks the player's mark");
}

// Works in two passes: the first walks every page that starts in range, the second compares the
// entries with the ends found. The second needs all walks to have succeeded.
void Linter::Pages() {
  pageEnds_.assign(entries_.size(), 0);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const PageEntry& e = entries_[i];
    if (e.pos < docEnd_ || e.pos >= streamEnd_) {
      Add(entryPos_[i], "page.range", "page " + std::to_string(e.pageNo) + " starts outside the pages");
      complete_ = false;
      continue;
    }
    WalkPage(i);
  }
  if (!strict_ || !complete_) return;
  // Where the next page has to start. If record 1 ends at 500 and page 1's record 5 ends at 800,
  // page 1 must start at 500 with length 300 and page 2 at 800.
  uint64_t expect = docEnd_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const PageEntry& e = entries_[i];
    if (e.pageNo != i + 1)
      Add(entryPos_[i], "page.number", "entry " + std::to_string(i + 1) + " numbers page " + std::to_string(e.pageNo));
    if (e.flags != layout::kPageEntryFlags || !e.zeroFilled)
      Add(entryPos_[i], "page.entry", "a page entry has flags 3 and 17 zero bytes");
    if (e.pos != expect) Add(entryPos_[i], "page.contiguous", "page " + std::to_string(e.pageNo) + " does not follow the one before");
    if (pageEnds_[i] != 0 && uint64_t{e.pos} + e.length != pageEnds_[i])
      Add(entryPos_[i], "page.length", "page " + std::to_string(e.pageNo) + "'s length does not end at its record 5");
    expect = pageEnds_[i] != 0 ? pageEnds_[i] : expect;
  }
  // Without any entry expect is still docEnd_, so records after record 1 that belong to no page
  // are reported too.
  if (expect != streamEnd_) Add(expect, "layout.contiguous", "bytes after the last page's record 5");
}

// The end is known only when the walk is over, so the positions are gathered first and then all
// entered with that end.
void Linter::WalkPage(size_t index) {
  std::vector<uint64_t> met;
  uint64_t end = 0;
  WalkFrom(entries_[index].pos, met, end);
  pageEnds_[index] = end;
  for (uint64_t p : met) endOf_[p] = end;
}

// Walks records from at to their record 5; a record that an earlier walk met ends this one with
// that walk's result, so that overlapping pages are read once.
void Linter::WalkFrom(uint64_t at, std::vector<uint64_t>& met, uint64_t& end) {
  for (;;) {
    // If a page from 500 to 900 was walked, an entry that starts at its record at 600 stops here
    // at once with end 900. Otherwise its bitmaps would be collected again and reported as used
    // twice.
    if (auto it = endOf_.find(at); it != endOf_.end()) {
      end = it->second;
      return;
    }
    Record rec;
    ParseError err;
    if (!ParseRecord(ctx_, at, streamEnd_, rec, &err)) {
      Add(err);
      // The failing position is kept with end 0, so that another page running into it does not
      // report the same error again.
      met.push_back(at);
      return;
    }
    met.push_back(rec.pos);
    records_[rec.pos] = rec.type;
    if (rec.type == JR_ENDPAGE) {
      end = rec.end;
      return;
    }
    if (rec.type == JR_DOCHEAD || rec.type == JR_RESETDEV || rec.type == JR_PAGESTART) {
      // The player takes these for records without payload inside a page.
      Add(rec.pos, "page.record", std::string(RecordName(rec.type)) + " inside a page");
      complete_ = false;
      return;
    }
    // The two findings exclude each other, so a record gets the more specific one. Either way it
    // is still collected and the walk goes on.
    if (strict_ && IsNeverWritten(rec.type)) {
      Add(rec.pos, "record.neverwritten", std::string(RecordName(rec.type)) + " is never written");
    } else if (strict_ && !IsDrawingRecord(rec.type)) {
      Add(rec.pos, "page.record", std::string(RecordName(rec.type)) + " inside a page");
    }
    Collect(rec);
    at = rec.end;
  }
}

void Linter::BrushRef(const Record& rec, uint32_t ref, std::string what) {
  // Neither 0 nor a value with the solid-brush bit names a record, so there is nothing to look up.
  if (ref == 0 || (ref & kSolidBrush) != 0) return;
  refs_.push_back({rec.pos, ref, {JR_CREATEBRUSH}, std::move(what)});
}

void Linter::Bitmap(const Record& rec, const journal::Bitmap& bm) {
  if (bm.paletteId != 0) refs_.push_back({rec.pos, bm.paletteId, {JR_DIBPALETTE}, "the bitmap's palette"});
  bitmaps_.push_back(bm);
}

// Only gathers references and checks what the record shows by itself. The targets are judged
// later, because they may lie in a page that has not been walked yet.
void Linter::Collect(const Record& rec) {
  // In strict mode a record's id must equal its own position, which is what references use to find
  // it.
  auto self = [&](uint32_t id) {
    if (strict_ && id != rec.pos) Add(rec.pos, "id.self", "the record's id " + std::to_string(id) + " is not its position");
  };
  // Text may name either type of font record unless the check is strict.
  const std::vector<uint8_t> fonts = strict_ ? std::vector<uint8_t>{JR_FONT} : std::vector<uint8_t>{JR_DFONT, JR_FONT};
  switch (rec.type) {
    case JR_FONT:
      self(rec.font.fontId);
      if (rec.font.embeddedFont != 0)
        refs_.push_back({rec.pos, rec.font.embeddedFont, {JR_EMBEDDEDFONT}, "the embedded font"});
      break;
    case JR_CREATEBRUSH:
      self(rec.brush.id);
      if (rec.brush.style == layout::kBrushPattern) Bitmap(rec, rec.brush.bitmap);
      break;
    case JR_COSMETICPEN:
      self(rec.pen.id);
      break;
    case JR_GEOMETRICPEN:
      self(rec.pen.id);
      BrushRef(rec, rec.pen.brush, "the pen's brush");
      break;
    case JR_EXTTEXTOUT:
      if (rec.text.fontId != 0) refs_.push_back({rec.pos, rec.text.fontId, fonts, "the text's font"});
      if (strict_ && (rec.text.flags & layout::kTextAdvances) == 0)
        Add(rec.pos, "text.flags", "a text record always carries its advances");
      break;
    case JR_STRETCHDIB:
      BrushRef(rec, rec.blit.brush, "the blit's brush");
      if (rec.blit.hasSource) Bitmap(rec, rec.blit.source);
      if (rec.blit.hasMask) Bitmap(rec, rec.blit.maskBitmap);
      break;
    case JR_DIBPALETTE:
      self(rec.palette.id);
      break;
    case JR_STROKEANDFILL:
      if (rec.path.penId != 0)
        refs_.push_back({rec.pos, rec.path.penId, {JR_COSMETICPEN, JR_GEOMETRICPEN}, "the path's pen"});
      BrushRef(rec, rec.path.brush, "the path's brush");
      break;
    case JR_EMBEDDEDFONT:
      self(rec.embedded.id);
      break;
    case JR_ESCAPE:
      // The data of this escape begins with the position of the font it belongs to.
      if (rec.escape.escape == layout::kEscapeDownloadFace)
        refs_.push_back({rec.pos, Le32(rec.escape.data.data()), fonts, "escape 514's font"});
      break;
    default:
      break;
  }
}

void Linter::References() {
  for (const Reference& r : refs_) {
    // This must come first, as the lookup below indexes the journal's bytes with r.to.
    if (r.to >= j_.trailer.summaryPos) {
      Add(r.from, "ref.range", r.what + " at " + std::to_string(r.to) + " lies outside [0, summary)");
      continue;
    }
    const auto it = records_.find(r.to);
    const uint8_t type = it != records_.end() ? it->second : j_.bytes[r.to];
    // The target must be the start of a record that a page walk met; a position inside a record
    // fails even if the byte there looks like the right type.
    bool ok = it != records_.end();
    bool typeOk = false;
    for (uint8_t t : r.types) typeOk = typeOk || t == type;
    if (!ok || !typeOk) {
      Add(r.from, "ref.type", r.what + " at " + std::to_string(r.to) + " is no record of its type");
      continue;
    }
    // A record has to be written before its first use, so a target at or after the using record is
    // a finding.
    if (strict_ && r.to >= r.from)
      Add(r.from, "ref.backwards", r.what + " at " + std::to_string(r.to) + " is written after its use");
  }
}

void Linter::Bitmaps() {
  if (!strict_ || !complete_) return;
  // Both sides are truth values, so this catches a list without bitmaps as well as bitmaps without
  // a list.
  if ((j_.trailer.bitmapListPos != 0) != !bitmaps_.empty())
    Add(j_.trailer.bitmapListPos, "bitmaplist.presence", "the bitmap-size list is there exactly when bitmaps are");
  std::set<uint32_t> seen;
  for (const journal::Bitmap& bm : bitmaps_) {
    if (!seen.insert(bm.index).second)
      Add(bm.pos, "bitmaplist.entries", "bitmap index " + std::to_string(bm.index) + " is used twice");
    // Only tiled data can be walked to measure its real length.
    if (bm.compression != layout::kBitmapTiled) continue;
    const BitmapShape shape{static_cast<uint32_t>(bm.width),
                            static_cast<uint32_t>(bm.height < 0 ? -int64_t{bm.height} : bm.height), bm.bpp};
    const TileWalkResult r = WalkTiles(shape, bm.data, nullptr);
    // The tiles must decode and use up the data exactly; bytes left over are as much a finding as
    // bytes missing.
    if (r.status != TileStatus::Ok || r.consumed != bm.data.size())
      Add(bm.pos, "bitmap.data",
          "the size-list entry " + std::to_string(bm.data.size()) + " differs from the bitmap's data " +
              (r.status == TileStatus::Ok ? std::to_string(r.consumed) : std::string("(it does not decode)")));
  }
  // seen holds distinct indexes: 3 list entries with the indexes 0, 1 and 1 give a finding for the
  // repeated index and another here, 3 against 2.
  if (seen.size() != j_.bitmapSizes.size())
    Add(j_.trailer.bitmapListPos, "bitmaplist.entries",
        std::to_string(j_.bitmapSizes.size()) + " size-list entries for " + std::to_string(seen.size()) + " bitmaps");
}

}  // namespace

LintResult LintJournal(journal::Bytes file, bool strict) { return Linter(file, strict).Run(); }

// One line per finding, in the order in which the checks made them and not by position; no
// findings give an empty string.
std::string FormatFindings(const LintResult& result) {
  std::string out;
  for (const Finding& f : result.findings) out += std::to_string(f.pos) + ": " + f.rule + ": " + f.detail + "\n";
  return out;
}

}  // namespace velq::journaltool
