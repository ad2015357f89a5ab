// The journal's trailer check, its loading into memory, and the job-wide sections: the
// job-finishing record with its optional parts and the bitmap-size list.
#include <cstring>
#include <new>

#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "player/objects.h"
#include "player/player.h"

namespace velq::player {

namespace jl = journal::layout;

// Measures the file by seeking to its end, then reads the last kTrailerSize bytes. The checks run
// in order of need: the size before the read, the magic before any field is used. It must succeed
// before LoadJournal, which relies on the qwFileSize and dwBaseOffset set here.
int CheckJournalTrailer(PlayerGlobals* g) {
  HANDLE h = g->hJournal;
  if (jfSeekFile(h, nullptr, 0, FILE_END) != 0) return Fail(g, 1, "file.seek");
  const int64_t size = jfTellFile(h, nullptr);
  if (size < 0) return Fail(g, 1, "file.seek");
  g->qwFileSize = static_cast<uint64_t>(size);
  if (g->qwFileSize < jl::kTrailerSize) return Fail(g, 1, "trailer.size: the file is shorter than a trailer");
  uint8_t t[jl::kTrailerSize];
  if (jfSeekFile(h, nullptr, size - static_cast<int64_t>(jl::kTrailerSize), FILE_BEGIN) != 0 ||
      jfReadHuge(h, t, sizeof t) != 0)
    return Fail(g, 1, "file.read: the trailer");
  const uint64_t at = g->qwFileSize - jl::kTrailerSize;
  if (journal::Le32(t) != jl::kTrailerMagic) return FailAt(g, 1, "trailer.magic: no \"JFDS\" trailer", at);
  const uint32_t total = journal::Le32(t + 20);
  uint64_t base = 0;
  // A nonzero total lets other data stand in front of the journal: a total of 600 in a file of
  // 1000 bytes puts the base at 400. A total of 0 keeps the base at 0.
  if (total != 0) {
    if (total < jl::kTrailerSize || total > g->qwFileSize)
      return FailAt(g, 1, "trailer.total: total length " + std::to_string(total) + " of a file of " +
                              std::to_string(g->qwFileSize) + " bytes", at);
    base = g->qwFileSize - total;
  } else if (g->qwFileSize > journal::limits::kMaxPosition) {
    return FailAt(g, 1, "trailer.total: a whole-file journal beyond 32-bit positions", at);
  }
  // dwBaseOffset is a DWORD, so a larger base would lose its upper bits in the cast below.
  if (base > 0xFFFFFFFFu) return FailAt(g, 1, "trailer.total: the journal begins beyond 32 bits", at);
  g->dwBaseOffset = static_cast<DWORD>(base);
  g->fTrailerChecked = true;
  return 0;
}

// Reads everything from dwBaseOffset to the end of the file into journalBytes, then parses it
// there.
int LoadJournal(PlayerGlobals* g) {
  const uint64_t length = g->qwFileSize - g->dwBaseOffset;
  try {
    g->journalBytes.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return Fail(g, 1, "memory: the journal");
  }
  if (jfSeekFile(g->hJournal, g, 0, FILE_BEGIN) != 0 || jfReadHuge(g->hJournal, g->journalBytes.data(), length) != 0)
    return Fail(g, 1, "file.read: the journal");
  // A total length of 0 stands for the whole file.
  uint8_t* total = g->journalBytes.data() + length - 4;
  // Only the copy in memory is patched, before OpenJournal reads it. The length goes in with its
  // low byte first: 0x1234 becomes 34 12 00 00.
  if (journal::Le32(total) == 0)
    for (int i = 0; i < 4; ++i) total[i] = static_cast<uint8_t>(length >> (8 * i));
  journal::ParseError e;
  if (!journal::OpenJournal(g->journalBytes, g->journal, &e)) return FailParse(g, e);
  // Reading starts at the first record and has to stop where the page summary begins.
  g->qwRecordPos = 0;
  g->qwRecordLimit = g->journal.trailer.summaryPos;
  return 0;
}

// Decodes the raw bytes anew on each call, so it is meaningful only once LoadJobFinishRec has
// copied them, and changing the result leaves g as it was.
journal::JobFinishRec JobFinishOf(const PlayerGlobals* g) { return journal::ReadJobFinishRec(g->JobFinish); }

// The optional parts are first set to their defaults, so a record without them means one repeat,
// no order tables and no message.
int LoadJobFinishRec(PlayerGlobals* g, const journal::Trailer&) {
  g->lpNupOrder = nullptr;
  g->lpNupOrderLandscape = nullptr;
  g->iRepeatCount = 1;
  g->iMessageId = 0;
  g->lpszMessage = nullptr;
  journal::Record r;
  journal::ParseError e;
  if (!journal::ReadJobFinish(g->journal, r, &e)) return FailParse(g, e);
  std::memcpy(g->JobFinish, r.header.data(), jl::kJobFinishSize);
  const journal::JobFinish& jf = r.jobFinish;
  if (jf.hasRepeat) {
    // iRepeatCount is signed; a larger count would turn negative in the cast.
    if (jf.repeat > 0x7FFFFFFFu) return FailAt(g, 1, "jobfinish.repeat: a repeat count beyond 31 bits", r.pos);
    g->iRepeatCount = static_cast<int32_t>(jf.repeat);
  }
  if (jf.hasOrder) {
    // The parser has bounded both tables by the bytes of the record.
    g->lpNupOrder = new (std::nothrow) DWORD[jf.orderCells + 1]();
    g->lpNupOrderLandscape = new (std::nothrow) DWORD[jf.orderCells + 1]();
    if (g->lpNupOrder == nullptr || g->lpNupOrderLandscape == nullptr) return Fail(g, 1, "memory: the order tables");
    for (uint64_t i = 0; i < jf.orderCells; ++i) {
      g->lpNupOrder[i] = journal::Le32(jf.orderPortrait.data() + 4 * i);
      g->lpNupOrderLandscape[i] = journal::Le32(jf.orderLandscape.data() + 4 * i);
    }
  }
  // An id wins over a text: when the record has both, the text is not loaded and lpszMessage stays
  // null.
  if (jf.hasMessageId) {
    g->iMessageId = jf.messageId;
  } else if (jf.hasMessageText) {
    // Terminated inside its own buffer whatever the stored count holds.
    const uint64_t chars = jf.messageText.size() / 2;
    // The zeroed extra character is the terminator. An odd last byte is dropped, so 7 bytes give 3
    // characters.
    g->lpszMessage = new (std::nothrow) WCHAR[chars + 1]();
    if (g->lpszMessage == nullptr) return Fail(g, 1, "memory: the message text");
    for (uint64_t i = 0; i < chars; ++i) g->lpszMessage[i] = journal::Le16(jf.messageText.data() + 2 * i);
  }
  return 0;
}

int LoadBitmapList(PlayerGlobals* g, const journal::Trailer& t) {
  g->nBitmapSizes = 0;
  g->lpBitmapSizes = nullptr;
  // A journal without a list is no error; the count stays 0 and the pointer null.
  if (t.bitmapListPos == 0 || g->journal.bitmapSizes.empty()) return 0;
  const uint64_t n = g->journal.bitmapSizes.size();
  g->hBitmapSizes = GlobalAlloc(GMEM_MOVEABLE, 4 * n);
  if (g->hBitmapSizes == nullptr) return Fail(g, 1, "memory: the bitmap-size list");
  g->lpBitmapSizes = static_cast<DWORD*>(GlobalLock(g->hBitmapSizes));
  if (g->lpBitmapSizes == nullptr) return Fail(g, 1, "memory: the bitmap-size list");
  for (uint64_t i = 0; i < n; ++i) g->lpBitmapSizes[i] = g->journal.bitmapSizes[i];
  // The count is set last, so a failed allocation or lock leaves it at 0.
  g->nBitmapSizes = static_cast<DWORD>(n);
  return 0;
}

// Needs the journal that LoadJournal opened. The loaders' results are not looked at here: a
// failure travels through iError, which stops each later step.
int InitialiseJournalPlayer(PlayerGlobals* g) {
  const journal::Trailer& t = g->journal.trailer;
  if (g->iError == 0) LoadJobFinishRec(g, t);
  if (g->iError == 0) LoadBitmapList(g, t);
  if (g->iError == 0) {
    try {
      LoadPageSummary(g);
    } catch (const std::bad_alloc&) {
      Fail(g, 1, "memory: the page tables");
    }
  }
  if (g->iError == 0) {
    g->fPageOpen = 1;
    InitMRUCaches(g);
    g->iPolyDrawMode = 0;
    g->iTextCaps = 0;
    g->nSubstFonts = 0;
    g->lphSubstFonts = nullptr;
  }
  return g->iError;
}

}  // namespace velq::player
