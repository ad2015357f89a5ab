// Path data: each enumerated record becomes a subpath (head byte, flags byte, count) and its
// points, stored as differences from the previous point in groups of up to 32 of one precision
// and width.
#include <algorithm>
#include <cstdlib>

#include "finishing/core/jf_draw.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace velq::finishing {
namespace {

constexpr int kNibble = 0, kByte = 1, kWord = 2, kDword = 3;
constexpr ULONG kGroupMax = 32;
// A group byte and 32 points of two DWORDs.
constexpr size_t kGroupBytes = 1 + kGroupMax * 8;

int FormOf(int64_t m) {
  if (m <= 7) return kNibble;
  if (m <= 127) return kByte;
  if (m <= 0x7FFF) return kWord;
  return kDword;
}

// The open group, kept in a small buffer until it closes.
struct Group {
  BYTE bytes[kGroupBytes];
  size_t length = 0;
  ULONG points = 0;
  bool full = false;
  int form = kNibble;
};

void PutValues(Group* g, int64_t x, int64_t y) {
  BYTE* p = g->bytes + g->length;
  switch (g->form) {
    case kNibble:
      p[0] = static_cast<BYTE>((x & 0xF) | ((y & 0xF) << 4));
      g->length += 1;
      break;
    case kByte:
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      g->length += 2;
      break;
    case kWord:
      PutLe16(p, static_cast<WORD>(x));
      PutLe16(p + 2, static_cast<WORD>(y));
      g->length += 4;
      break;
    default:
      // Differences beyond 32 bits are kept modulo 2^32, as 32-bit positions add them up.
      PutLe32(p, static_cast<DWORD>(x));
      PutLe32(p + 4, static_cast<DWORD>(y));
      g->length += 8;
      break;
  }
}

BOOL CloseGroup(JfStream* stream, Group* g) {
  if (g->points == 0) return TRUE;
  g->bytes[0] = static_cast<BYTE>((g->full ? 1 : 0) | (g->form << 1) | ((g->points - 1) << 3));
  const BOOL ok = StreamAppend(stream, g->bytes, g->length);
  g->points = 0;
  g->length = 0;
  return ok;
}

BOOL AddPoint(JfStream* stream, Group* g, int64_t dx, int64_t dy) {
  const bool whole = dx % 16 == 0 && dy % 16 == 0;
  const int64_t mFull = std::max(std::llabs(dx), std::llabs(dy));
  const int own = FormOf(whole ? mFull / 16 : mFull);
  bool joins = g->points > 0 && g->points < kGroupMax && (g->full || whole) && own >= g->form;
  if (joins) joins = FormOf(g->full ? mFull : mFull / 16) <= g->form;
  if (!joins) {
    if (!CloseGroup(stream, g)) return FALSE;
    g->full = !whole;
    g->form = own;
    g->length = 1;
  }
  if (g->full)
    PutValues(g, dx, dy);
  else
    PutValues(g, dx / 16, dy / 16);
  ++g->points;
  return TRUE;
}

}  // namespace

BOOL EncodePathRecord(JfStream* stream, FLONG flags, const POINTFIX* points, ULONG count, POINTFIX* last) {
  flags &= PD_ALL;
  const bool begin = (flags & PD_BEGINSUBPATH) != 0;
  const bool bezier = (flags & PD_BEZIERS) != 0;
  // The points after the begin point; Bezier records hold whole segments of three.
  const uint64_t after = count - (begin && count > 0 ? 1u : 0u);
  if (bezier && after % 3 != 0) {
    stream->dwError = stream->dwError != 0 ? stream->dwError : ERROR_INVALID_DATA;
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const uint64_t c = after == 0 ? 0xFFFFFFFFu : (bezier ? after / 3 : after) - 1;
  BYTE head[6];
  size_t n = 1;
  int width = c <= 31 ? 0 : c <= 0xFF ? 1 : c <= 0xFFFF ? 2 : 3;
  if (c > 0xFFFFFFFFu) width = 3;  // cannot happen with a ULONG count; kept for the reader's sake
  head[0] = static_cast<BYTE>((flags != 0 ? 1 : 0) | (width << 1) | (width == 0 ? c << 3 : 0));
  if (flags != 0) head[n++] = static_cast<BYTE>(flags);
  if (width == 1) head[n++] = static_cast<BYTE>(c);
  if (width == 2) {
    PutLe16(head + n, static_cast<WORD>(c));
    n += 2;
  }
  if (width == 3) {
    PutLe32(head + n, static_cast<DWORD>(c));
    n += 4;
  }
  if (!StreamAppend(stream, head, n)) return FALSE;
  if (begin) *last = POINTFIX{0, 0};
  Group g;
  for (ULONG i = 0; i < count; ++i) {
    const int64_t dx = int64_t{points[i].x} - last->x;
    const int64_t dy = int64_t{points[i].y} - last->y;
    if (!AddPoint(stream, &g, dx, dy)) return FALSE;
    *last = points[i];
  }
  return CloseGroup(stream, &g);
}

DWORD EncodePath(JfStream* stream, PATHOBJ* ppo) {
  POINTFIX last{0, 0};
  PATHOBJ_vEnumStart(ppo);
  BOOL more;
  do {
    PATHDATA pd{};
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0) continue;
    if (pd.pptfx == nullptr) return ERROR_INVALID_DATA;
    if (!EncodePathRecord(stream, pd.flags, pd.pptfx, pd.count, &last)) break;
  } while (more);
  return stream->dwError;
}

namespace {

struct JournalSink {
  PDEVHEADER* pdev;
  JobFinishState* st;
};
DWORD ToJournal(void* context, const void* data, DWORD length) {
  auto* sink = static_cast<JournalSink*>(context);
  return JfWriteBytes(sink->pdev, sink->st, data, length);
}

}  // namespace

DWORD WritePathData(PDEVHEADER* pdev, JobFinishState* st, PATHOBJ* ppo) {
  JfStream stream;
  InitStream(&stream, st->StreamBuffer, sizeof st->StreamBuffer);
  // Without a path the record still carries its path data, empty, so that it can be read.
  DWORD error = ppo != nullptr ? EncodePath(&stream, ppo) : 0;
  const DWORD length = static_cast<DWORD>(StreamLength(&stream));
  if (error == 0) error = JfWriteDword(pdev, st, length);
  JournalSink sink{pdev, st};
  const DWORD flushed = StreamFlush(&stream, error == 0 ? &ToJournal : nullptr, &sink, TRUE);
  if (error == 0) error = flushed;
  // The record's type byte is out: a path that cannot be written stops the journal.
  return error != 0 ? SetJournalError(st, error) : 0;
}

}  // namespace velq::finishing
