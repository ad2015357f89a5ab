// The logical pages of the page summary, the instruction pages set apart, and the DEVMODE of a
// page.
#include <cstring>
#include <new>

#include "player/page_tables.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;
namespace jd = journal::devmode;

namespace {

constexpr size_t kDmDuplex = 94;
// One record type byte and the page entry behind it, the least a page can take. LoadPageData
// multiplies this by the trailer's page count in 64 bits, so a huge count cannot wrap round and
// pass the bound.
constexpr uint64_t kMinSummaryBytesPerPage = 1 + jl::kPageEntrySize;

// Does no bounds check of its own: dm must hold at least at + 2 bytes.
uint16_t DevmodeWord(journal::Bytes dm, size_t at) { return journal::Le16(dm.data() + at); }

}  // namespace

uint32_t EntryPos(const uint8_t* e) { return journal::Le32(e + journal::OffsetOf(jl::kPageEntry, "pos")); }
uint32_t EntryLength(const uint8_t* e) { return journal::Le32(e + journal::OffsetOf(jl::kPageEntry, "length")); }
uint16_t EntryPaper(const uint8_t* e) { return journal::Le16(e + journal::OffsetOf(jl::kPageEntry, "paperSize")); }
// Stores the low byte first, as EntryPaper reads it back: 0x0109 becomes the bytes 09 01.
void SetEntryPaper(uint8_t* e, uint16_t paper) {
  const size_t at = journal::OffsetOf(jl::kPageEntry, "paperSize");
  e[at] = static_cast<uint8_t>(paper);
  e[at + 1] = static_cast<uint8_t>(paper >> 8);
}

// Builds g->lpLogPages in summary order and returns 0 or the error. When it fails partway, the
// pages already built stay chained from g->lpLogPages, so the list still has to be freed.
int LoadPageData(PlayerGlobals* g) {
  const journal::Trailer& t = g->journal.trailer;
  journal::ParseContext ctx{g->journal.bytes, nullptr};
  journal::Record doc;
  journal::ParseError e;
  if (!journal::ParseRecord(ctx, 0, t.summaryPos, doc, &e)) return FailParse(g, e);
  if (doc.type != journal::JR_DOCHEAD) return FailAt(g, 1, "dochead.first: the journal does not begin with record 1", 0);
  // Only record 1's DEVMODE decides bit 0 of dwPlayFlags; a page's own DEVMODE does not change it.
  // The public values 2 and 3 are the two duplex modes, and any other value clears a bit left from
  // before.
  const uint16_t duplex = DevmodeWord(doc.devmode, kDmDuplex);
  if (duplex == 2 || duplex == 3)
    g->dwPlayFlags |= 1u;
  else
    g->dwPlayFlags &= ~1u;

  // Each page takes a record 3 in the summary: the count is bounded before anything is allocated.
  if (t.summaryPos > t.jobFinishPos || uint64_t{t.pages} * kMinSummaryBytesPerPage > t.jobFinishPos - t.summaryPos)
    return FailAt(g, 1, "trailer.pages: " + std::to_string(t.pages) + " pages do not fit the page summary",
                  g->journal.trailerPos);
  std::vector<journal::SummaryPage> pages;
  if (!journal::ReadPageSummary(g->journal, pages, nullptr, &e)) return FailParse(g, e);
  const journal::JobFinishRec jf = JobFinishOf(g);
  // Equality is allowed: a job may consist of instruction pages alone. LoadPageSummary relies on
  // this bound when it walks that many nodes down the list without testing for its end.
  if (jf.bInstructionPages > pages.size())
    return FailAt(g, 1, "jobfinish.bInstructionPages: " + std::to_string(jf.bInstructionPages) +
                            " instruction pages of a job of " + std::to_string(pages.size()),
                  t.jobFinishPos);
  g->iTotalPhysPages = g->iTotalJobPages = static_cast<int32_t>(pages.size());
  g->iPagesPrinted = 0;

  // doc.devmode is a view into the journal's bytes, so the pointer difference is its offset in the
  // journal.
  const uint64_t docDevmodeAt = static_cast<uint64_t>(doc.devmode.data() - g->journal.bytes.data());
  LogicalPage* last = nullptr;
  int32_t index = 0;
  for (const journal::SummaryPage& p : pages) {
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 must give 0x100000010,
    // which fails the test against summaryPos, and not 0x10.
    const uint64_t end = uint64_t{p.entry.pos} + p.entry.length;
    if (p.entry.length == 0 || p.entry.pos < doc.end || end > t.summaryPos)
      return FailAt(g, 1, "page.span: a page outside the records between record 1 and the page summary", p.entryPos);
    journal::Bytes dm = doc.devmode;
    if (p.resetPos != 0) {
      // A record 2's DEVMODE is replayed like record 1's, so it must carry the player's mark too.
      if (!journal::HasPlayerMarker(p.resetDevmode))
        return FailAt(g, 1, "devmode.marker: a record 2 DEVMODE lacks the player's mark", p.resetPos);
      dm = p.resetDevmode;
    }
    LogicalPage* lp = NewLogicalPage(g);
    if (lp == nullptr) return g->iError;
    // entryPos is the position of the record's type byte; the entry starts one byte later.
    const journal::Bytes entry = g->journal.bytes.subspan(p.entryPos + 1, jl::kPageEntrySize);
    std::memcpy(lp->PageEntry, entry.data(), jl::kPageEntrySize);
    if (p.resetPos != 0) {
      // A size of 0 tells GetDevmodeForPage that the offset leads to a size WORD with the DEVMODE
      // behind it. Record 1's DEVMODE is stored the other way, with the offset of its first byte
      // and its real size, so the two fields must be changed together.
      lp->dwDevmodeOffset = static_cast<DWORD>(p.resetPos + 1);  // its size WORD
      lp->wDevmodeSize = 0;
    } else {
      lp->dwDevmodeOffset = static_cast<DWORD>(docDevmodeAt);
      lp->wDevmodeSize = static_cast<WORD>(doc.devmode.size());
    }
    lp->wPaperSize = DevmodeWord(dm, jd::kPaperSize);
    lp->wOrientation = DevmodeWord(dm, jd::kOrientation);
    // With 2 instruction pages, indexes 0 and 1 get kPageInstruction, index 2 gets number 1 and
    // index 3 gets number 2.
    lp->iPageNumber = index < jf.bInstructionPages ? kPageInstruction : index - jf.bInstructionPages + 1;
    ++index;
    lp->prev = last;
    if (last != nullptr)
      last->next = lp;
    else
      g->lpLogPages = lp;
    last = lp;
  }
  return 0;
}

// The order matters: the instruction pages are cut off before the re-ordering, so that they are
// neither moved nor counted with the job's own pages, and the physical pages are made from the
// re-ordered list.
int LoadPageSummary(PlayerGlobals* g) {
  const journal::JobFinishRec jf = JobFinishOf(g);
  if ((jf.wJobFinishFlags & jl::kJfNup) != 0 && jf.wBooklet != 1 &&
      (jf.wNupColumns < 1 || jf.wNupColumns > kMaxNupCells || jf.wNupRows < 1 || jf.wNupRows > kMaxNupCells))
    return FailAt(g, 1, "jobfinish.wNupColumns: N-up of " + std::to_string(jf.wNupColumns) + " x " +
                            std::to_string(jf.wNupRows) + " cells (each must be 1-16)",
                  g->journal.trailer.jobFinishPos);
  if (LoadPageData(g) != 0) return g->iError;
  uint64_t count = static_cast<uint64_t>(g->iTotalJobPages);
  if (jf.bInstructionPages != 0) {
    LogicalPage* first = g->lpLogPages;
    LogicalPage* cut = first;
    // Stops on the last instruction page: for 3 of them it steps twice from the first. The next
    // node, or null if there is none, becomes the head of the printed pages.
    for (int i = 1; i < jf.bInstructionPages; ++i) cut = cut->next;
    g->lpInstructionPages = first;
    g->lpLogPages = cut->next;
    // Both directions of the link are cut, so a walk from either list cannot run into the other.
    if (g->lpLogPages != nullptr) g->lpLogPages->prev = nullptr;
    cut->next = nullptr;
    count -= jf.bInstructionPages;
    g->iTotalPhysPages -= jf.bInstructionPages;
  }
  // count goes in as the number of pages without the instruction pages and is read back as the new
  // total. The list head is replaced only after iError has been checked.
  LogicalPage* first = ReorderLogicalPages(g, g->lpLogPages, &count);
  if (g->iError != 0) return g->iError;
  g->lpLogPages = first;
  g->iTotalPhysPages = static_cast<int32_t>(count);
  return CreatePhysicalPages(g, first);
}

// physical must match the real type of page, because it alone selects the cast. The result is a
// copy, and an empty vector means failure.
std::vector<uint8_t> GetDevmodeForPage(PlayerGlobals* g, BOOL physical, const void* page) {
  DWORD offset;
  WORD size;
  if (physical) {
    const auto* pp = static_cast<const PhysicalPage*>(page);
    offset = pp->dwDevmodeOffset;
    size = pp->wDevmodeSize;
  } else {
    const auto* lp = static_cast<const LogicalPage*>(page);
    offset = lp->dwDevmodeOffset;
    size = lp->wDevmodeSize;
  }
  const journal::Bytes bytes = g->journal.bytes;
  uint64_t at = offset;
  uint64_t length = size;
  // The size WORD form: if offset 1000 holds the WORD 220, the DEVMODE is the bytes 1002 to 1221.
  // The WORD itself is checked against the journal's end before it is read.
  if (length == 0) {
    if (at + 2 > bytes.size()) return FailAt(g, 1, "devmode.read: a DEVMODE size outside the journal", at), std::vector<uint8_t>{};
    length = journal::Le16(bytes.data() + at);
    at += 2;
  }
  if (length < jd::kMinSize || at + length > bytes.size())
    return FailAt(g, 1, "devmode.read: a DEVMODE outside the journal", at), std::vector<uint8_t>{};
  std::vector<uint8_t> dm;
  try {
    dm.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + length));
  } catch (const std::bad_alloc&) {
    Fail(g, 1, "memory: a DEVMODE");
    return {};
  }
  // A physical page prints on the paper its own entry names, which may differ from the recorded
  // DEVMODE. Only the copy is changed, so other pages that share the same DEVMODE in the journal
  // are not affected.
  if (physical) {
    const uint16_t paper = EntryPaper(static_cast<const PhysicalPage*>(page)->PageEntry);
    dm[jd::kPaperSize] = static_cast<uint8_t>(paper);
    dm[jd::kPaperSize + 1] = static_cast<uint8_t>(paper >> 8);
  }
  return dm;
}

}  // namespace velq::player
