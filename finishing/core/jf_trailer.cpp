// The end of a recorded document: the bitmap-size list, the page summary, the model's answers at
// the end of the document, record 4 and the trailer. The answers complete a copy of the job's
// finishing record, so that the next document on the PDEV asks again from the decision's record.
#include <cstring>

#include "finishing/core/jf_decision.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_writer.h"
#include "finishing/journal/format.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

namespace jl = velq::journal;

// Writes what follows the last page of a recorded journal and asks the model for the choices that
// can only be made then. WriteJournalTrailer drives it: the lists come first, then the Ask
// functions fill an EndAnswers, WriteJobFinishRecord writes that out, and the trailer stores where
// each part began. Positions are taken from dwJournalPos just before a part is written, so the
// order of these steps matters. Write errors collect in dwError of the state, which is why many
// single results are not looked at.
constexpr INT kQueryPageOrder = 3, kQueryNupOrder = 5, kQueryBooklet = 7, kQueryDuplexMessage = 9,
              kQueryRotation = 10;
// A record with this order leaves the choice to the model. AskPageOrder replaces it with a value
// from 1 to 4 in every case, so 5 does not reach the journal.
constexpr WORD kPageOrderAsk = 5;
// The largest order table and message text taken from the model.
constexpr uint64_t kMaxOrderCells = 0x10000;
// The limit includes the terminating NUL: 0x10000 bytes are 32768 UTF-16 units.
constexpr DWORD kMaxMessageBytes = 0x10000;

// Owns the two tables and the text, but has no destructor: WriteJournalTrailer frees them after
// writing. The tables are both set or both null, with `cells` entries each. At most one of
// messageId and text is filled.
struct EndAnswers {
  JOBFINISHREC rec;
  DWORD repeat = 1;
  DWORD* portrait = nullptr;
  DWORD* landscape = nullptr;
  DWORD cells = 0;
  DWORD messageId = 0;
  BYTE* text = nullptr;
  DWORD cbText = 0;
};

// Without an MCB or a callback the answer is FALSE, so each question falls back to its default.
// Page order, booklet and duplex message accept only the answer 1; N-up order and rotation accept
// any nonzero one.
BOOL Ask(PDEVHEADER* pdev, INT code, void* block) {
  _MCB* mcb = pdev->lpMCB;
  if (mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr) return FALSE;
  return mcb->pfnModelJobFinishCallBack(mcb, pdev, pdev->lpDevmode, nullptr, code, block);
}

// The block carries the page count in and the order and repeat count out. Both start at 1, so a
// model that answers 1 without touching them gets order 1 and no repeat. With {n, 3, 2} the order
// becomes 3, JFREC_REPEAT is set and the 2 is written after the record.
void AskPageOrder(PDEVHEADER* pdev, const JobFinishState* st, EndAnswers* a) {
  DWORD block[3] = {st->nPages, 1, 1};
  const BOOL answer = Ask(pdev, kQueryPageOrder, block);
  // An order the player knows (1-4); anything else prints the pages as they came.
  if (answer != 1 || block[1] == kPageOrderAsk || block[1] == 0 || block[1] > kPageOrderAsk) {
    a->rec.wPageOrder = 1;
    return;
  }
  a->rec.wPageOrder = static_cast<WORD>(block[1]);
  if (block[2] != 1) {
    a->rec.wJobFinishFlags |= JFREC_REPEAT;
    a->repeat = block[2];
  }
}

// The answer is three WORDs at offsets 0, 2 and 4 and a DWORD of flags at 8, of which bit 0 is
// used. The padding flag is cleared before asking, so a refusal leaves neither it nor old
// measurements in the record.
void AskBooklet(PDEVHEADER* pdev, EndAnswers* a) {
  BYTE block[12] = {};
  JOBFINISHREC& r = a->rec;
  r.wJobFinishFlags &= ~JFREC_PAD_SIGNATURES;
  if (Ask(pdev, kQueryBooklet, block) != 1) {
    r.wBookletGutter = r.wBookletCreep = r.wSignaturePages = 0;
    return;
  }
  std::memcpy(&r.wBookletGutter, block + 0, 2);
  std::memcpy(&r.wBookletCreep, block + 2, 2);
  std::memcpy(&r.wSignaturePages, block + 4, 2);
  DWORD flags;
  std::memcpy(&flags, block + 8, 4);
  if ((flags & 1) != 0) r.wJobFinishFlags |= JFREC_PAD_SIGNATURES;
}

// Asks twice: first for the numbers of columns and rows, then with two tables of that size to
// fill. There are two fallbacks. No usable first answer drops N-up altogether; tables that are too
// large, cannot be allocated or come back with changed numbers keep N-up but switch to layout kind
// 1.
void AskNupOrder(PDEVHEADER* pdev, EndAnswers* a) {
  JOBFINISHREC& r = a->rec;
  NupOrderQuery q{};
  if (!Ask(pdev, kQueryNupOrder, &q) || q.dwColumns == 0 || q.dwRows == 0) {
    // Clearing JFREC_NUP also keeps WriteJournalTrailer from asking about rotation and
    // WriteJobFinishRecord from writing tables.
    r.wJobFinishFlags &= ~(JFREC_NUP | JFREC_BORDERS | JFREC_LAYOUT);
    r.wNupColumns = r.wNupRows = 1;
    r.wLayoutType = JFLAYOUT_PLAIN;
    return;
  }
  const DWORD columns = q.dwColumns, rows = q.dwRows;
  // The product is 64-bit because 0x10000 by 0x10000 would wrap to 0 in 32 bits and pass the
  // limit.
  const uint64_t cells = uint64_t{columns} * rows;
  // The separate limits are needed since the numbers are stored as WORDs: 1 by 0x10000 is within
  // kMaxOrderCells, yet 0x10000 would be cut to 0.
  if (columns <= 0xFFFFu && rows <= 0xFFFFu && cells <= kMaxOrderCells) {
    const size_t bytes = static_cast<size_t>(cells) * sizeof(DWORD);
    q.lpPortrait = static_cast<DWORD*>(CoreHeapAlloc(bytes));
    q.lpLandscape = static_cast<DWORD*>(CoreHeapAlloc(bytes));
    if (q.lpPortrait != nullptr && q.lpLandscape != nullptr) {
      // Cells that the model leaves alone are written as 0, not as old heap contents.
      std::memset(q.lpPortrait, 0, bytes);
      std::memset(q.lpLandscape, 0, bytes);
      DWORD* portrait = q.lpPortrait;
      DWORD* landscape = q.lpLandscape;
      // The tables were made for the first answer's numbers; a second answer must keep them.
      if (Ask(pdev, kQueryNupOrder, &q) && q.dwColumns == columns && q.dwRows == rows && q.lpPortrait == portrait &&
          q.lpLandscape == landscape) {
        r.wNupColumns = static_cast<WORD>(columns);
        r.wNupRows = static_cast<WORD>(rows);
        a->portrait = portrait;
        a->landscape = landscape;
        a->cells = static_cast<DWORD>(cells);
        return;
      }
      // The model may have changed the pointers in the query; the allocated ones are put back so
      // that the right blocks are freed.
      q.lpPortrait = portrait;
      q.lpLandscape = landscape;
    }
    CoreHeapFree(q.lpPortrait);
    CoreHeapFree(q.lpLandscape);
  }
  r.wPageLayoutKind = 1;
}

// Called only if N-up is still set after AskNupOrder and wRotKind is 3. A refusal replaces the
// whole rotation part with the default.
void AskRotation(PDEVHEADER* pdev, EndAnswers* a) {
  ROTATIONRULE rule{};
  if (Ask(pdev, kQueryRotation, &rule))
    SetRotationRec(&rule, &a->rec.RotationRec, TRUE);
  else
    a->rec.RotationRec = DefaultRotationRec();
}

// The first question gives either an id or a text size, and the second fetches the text. Any
// failure leaves both message flags clear, so the document simply ends without a message.
void AskDuplexMessage(PDEVHEADER* pdev, EndAnswers* a) {
  DuplexMessageQuery q{};
  if (Ask(pdev, kQueryDuplexMessage, &q) != 1) return;
  if (q.cbText == 0) {
    // A message string of the model's resources, named by its id.
    if (q.dwMessageId != 0) {
      a->rec.wJobFinishFlags |= JFREC_MESSAGE_ID;
      a->messageId = q.dwMessageId;
    }
    return;
  }
  // The text is UTF-16 with its NUL counted.
  const DWORD size = q.cbText;
  // The smallest text is 2 bytes, the NUL alone, and an odd size cannot be UTF-16. "Hi" has size
  // 6.
  if (size < 2 || size % 2 != 0 || size > kMaxMessageBytes) return;
  auto* text = static_cast<BYTE*>(CoreHeapAlloc(size));
  if (text == nullptr) return;
  std::memset(text, 0, size);
  q.lpText = text;
  if (Ask(pdev, kQueryDuplexMessage, &q) == 1 && q.cbText == size && q.lpText == text) {
    // The last unit is forced to NUL, whatever the model put there.
    text[size - 2] = 0;
    text[size - 1] = 0;
    a->rec.wJobFinishFlags |= JFREC_MESSAGE_TEXT;
    a->text = text;
    a->cbText = size;
    return;
  }
  CoreHeapFree(text);
}

// Writes field by field at fixed offsets, so the layout does not depend on the structure's
// padding. The fields fill bytes 0 to 77 without a gap; kJobFinishSize must be at least 78.
void SerialiseJobFinish(const JOBFINISHREC& r, BYTE* p) {
  std::memset(p, 0, jl::layout::kJobFinishSize);
  PutLe16(p + 0, r.wReserved0);
  PutLe16(p + 2, r.wBooklet);
  const BORDERSPEC& b = r.BorderSpec;
  PutLe16(p + 4, b.wBorderKind);
  PutLe16(p + 6, b.wBorderMarks);
  PutLe32(p + 8, b.crBorder);
  PutLe16(p + 12, b.wLineStyle);
  PutLe16(p + 14, b.wLineWidth);
  PutLe16(p + 16, b.wLineWidth2);
  PutLe16(p + 18, b.wLineGap);
  for (int i = 0; i < 4; ++i) PutLe16(p + 20 + 2 * i, b.BorderExtra[i]);
  const ROTATIONREC& t = r.RotationRec;
  PutLe16(p + 28, t.wRotKind);
  PutLe16(p + 30, t.wRotPortrait);
  PutLe16(p + 32, t.wRotLandscape);
  p[34] = t.bRotFlip1;
  p[35] = t.bRotFlip2;
  p[36] = t.bRotFlip3;
  // Three single bytes at 34 to 36 put this WORD at an odd offset, and the WORDs stay odd until
  // the byte at 59 brings them back to even.
  PutLe16(p + 37, t.wRotMode);
  PutLe16(p + 39, t.wRotPortrait2);
  PutLe16(p + 41, t.wRotLandscape2);
  PutLe16(p + 43, t.wAnglePortrait);
  PutLe16(p + 45, t.wAngleLandscape);
  PutLe16(p + 47, r.wPageLayoutKind);
  PutLe16(p + 49, r.wReserved49);
  PutLe16(p + 51, r.wLayoutType);
  PutLe16(p + 53, r.wNupColumns);
  PutLe16(p + 55, r.wNupRows);
  PutLe16(p + 57, r.wPageOrder);
  p[59] = r.bInstructionPages;
  PutLe16(p + 60, r.wBookletGutter);
  PutLe16(p + 62, r.wBookletCreep);
  PutLe16(p + 64, r.wSignaturePages);
  PutLe16(p + 66, r.wPosition);
  PutLe16(p + 68, r.wScalePercent);
  PutLe16(p + 70, r.wBorderUnits);
  PutLe16(p + 72, r.wPageChangeMode);
  PutLe16(p + 74, r.wPosterOverlap);
  PutLe16(p + 76, r.wJobFinishFlags);
}

DWORD WriteDwords(PDEVHEADER* pdev, JobFinishState* st, const DWORD* v, DWORD n) {
  for (DWORD i = 0; i < n; ++i)
    if (DWORD e = JfWriteDword(pdev, st, v[i])) return e;
  return 0;
}

// The optional parts follow in a fixed order: repeat count, portrait table, landscape table,
// message. The tables carry no count of their own; their size is columns times rows from the
// record. A message id is a bare DWORD, while a text has its byte size in front.
DWORD WriteJobFinishRecord(PDEVHEADER* pdev, JobFinishState* st, const EndAnswers& a) {
  BYTE rec[jl::layout::kJobFinishSize];
  SerialiseJobFinish(a.rec, rec);
  const WORD flags = a.rec.wJobFinishFlags;
  DWORD error = StartJournalRecord(pdev, st, kRecJobFinish);
  if (error == 0) error = JfWriteBytes(pdev, st, rec, sizeof rec);
  if (error == 0 && (flags & JFREC_REPEAT) != 0) error = JfWriteDword(pdev, st, a.repeat);
  if (error == 0 && (flags & JFREC_NUP) != 0 && a.rec.wPageLayoutKind == jl::layout::kLayoutKindUserOrder) {
    // The model's two tables: with N-up and the user order left in the record it gave them.
    for (const DWORD* table : {a.portrait, a.landscape})
      if (error == 0 && table != nullptr) error = WriteDwords(pdev, st, table, a.cells);
  }
  if (error == 0 && (flags & JFREC_MESSAGE_ID) != 0) {
    error = JfWriteDword(pdev, st, a.messageId);
  } else if (error == 0 && (flags & JFREC_MESSAGE_TEXT) != 0) {
    error = JfWriteDword(pdev, st, a.cbText);
    if (error == 0) error = JfWriteBytes(pdev, st, a.text, a.cbText);
  }
  return error;
}

}  // namespace

DWORD WriteJournalTrailer(PDEVHEADER* pdev, JobFinishState* st) {
  if (st->fPageOpen) CloseJournalPage(pdev, st);
  // A document without pages gets no lists, no questions to the model and no trailer.
  if (st->nPages == 0) {
    FreePageList(st);
    return st->dwError;
  }
  // The bitmap-size list.
  DWORD bitmapListPos = 0;
  if (st->lpBitmapSizes != nullptr && st->dwError == 0) {
    // Taken before the count is written, so the trailer points at the count. Without a list the
    // position stays 0.
    bitmapListPos = st->dwJournalPos;
    if (JfWriteDword(pdev, st, st->nBitmaps) == 0) WriteDwords(pdev, st, st->lpBitmapSizes, st->nBitmaps);
  }
  // The page summary.
  const DWORD summaryPos = st->dwJournalPos;
  for (JfPageNode* n = st->lpPageHead; n != nullptr && st->dwError == 0; n = n->lpNext) {
    // A page's own DEVMODE goes out as a record just ahead of that page's entry.
    if (n->lpDevmode != nullptr) {
      const auto* dm = reinterpret_cast<const DEVMODEW*>(n->lpDevmode);
      const WORD size = static_cast<WORD>(dm->dmSize + dm->dmDriverExtra);
      MarkDevmodeBytes(n->lpDevmode);
      if (StartJournalRecord(pdev, st, kRecResetDev) == 0 && JfWriteWord(pdev, st, size) == 0)
        JfWriteBytes(pdev, st, n->lpDevmode, size);
    }
    // Bytes 7 to 23 are not set below and stay zero.
    BYTE entry[jl::layout::kPageEntrySize] = {};
    PutLe16(entry + 0, n->Entry.wPageNo);
    PutLe32(entry + 2, n->Entry.dwLength);
    entry[6] = n->Entry.bFlags;
    PutLe32(entry + 24, n->Entry.dwPos);
    PutLe16(entry + 28, static_cast<WORD>(n->Entry.sPaperSize));
    PutLe16(entry + 30, static_cast<WORD>(n->Entry.sOrientation));
    if (StartJournalRecord(pdev, st, kRecPageStart) == 0) JfWriteBytes(pdev, st, entry, sizeof entry);
  }
  if (st->dwError != 0) return st->dwError;

  // The model's answers.
  EndAnswers a;
  a.rec = st->JobFinish;
  // These flags announce data behind the record, so only an answer given for this document may set
  // them.
  a.rec.wJobFinishFlags &= ~(JFREC_MESSAGE_ID | JFREC_MESSAGE_TEXT | JFREC_REPEAT);
  if (a.rec.wPageOrder == kPageOrderAsk) AskPageOrder(pdev, st, &a);
  if (a.rec.wBooklet == 1) AskBooklet(pdev, &a);
  if ((a.rec.wJobFinishFlags & JFREC_NUP) != 0 && a.rec.wPageLayoutKind == jl::layout::kLayoutKindUserOrder)
    AskNupOrder(pdev, &a);
  // Must come after AskNupOrder, which may have dropped N-up.
  if ((a.rec.wJobFinishFlags & JFREC_NUP) != 0 && a.rec.RotationRec.wRotKind == 3) AskRotation(pdev, &a);
  if ((a.rec.wJobFinishFlags & JFREC_DUPLEX) != 0) AskDuplexMessage(pdev, &a);

  const DWORD jobFinishPos = st->dwJournalPos;
  WriteJobFinishRecord(pdev, st, a);
  if (st->dwError == 0) {
    BYTE trailer[jl::layout::kTrailerSize];
    PutLe32(trailer + 0, jl::layout::kTrailerMagic);
    PutLe32(trailer + 4, st->nPages);
    PutLe32(trailer + 8, jobFinishPos);
    PutLe32(trailer + 12, summaryPos);
    PutLe32(trailer + 16, bitmapListPos);
    // The journal's full length, with the trailer itself counted: at position 1000 it is 1000 plus
    // the trailer's size.
    PutLe32(trailer + 20, st->dwJournalPos + static_cast<DWORD>(sizeof trailer));
    JfWriteBytes(pdev, st, trailer, sizeof trailer);
  }
  // Reached after a failed write as well; the earlier returns happen before anything is allocated.
  CoreHeapFree(a.portrait);
  CoreHeapFree(a.landscape);
  CoreHeapFree(a.text);
  return st->dwError;
}

}  // namespace velq::finishing
