// The ASCII85 encoder (ASCII85Decode format).
//
// Bytes go in groups of four (a big-endian value v): four zero bytes as "z", any other group as
// five characters '!' + the base-85 digits of v, most significant first. Up to three bytes of an
// incomplete group wait for the next write. Characters collect in a line; after a group that
// brings the line to 250 characters or more a line feed ends it and the line is written below, so
// no line holds more than 254 characters. Flush writes the collected characters but keeps
// counting the line, so a flush does not lengthen a line either. Close writes the line, then the
// pending bytes padded with zeros to a group, encoded without the "z" shortcut and cut to
// count + 1 characters, and "~>", in one write.
#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr DWORD kLineBreakAt = 250;
constexpr DWORD kLineSize = 256;  // 249 + 5 characters and the line feed fit

struct A85State {
  DWORD pending;  // bytes of an incomplete group
  BYTE group[4];
  DWORD fill;    // characters collected, not yet written below
  DWORD column;  // characters of the current output line
  char line[kLineSize];
};

// Two base-85 digits for every value below 85 * 85.
struct DigitPairs {
  char pair[85 * 85][2];
};
constexpr DigitPairs MakeDigitPairs() {
  DigitPairs t{};
  for (int i = 0; i < 85 * 85; ++i) {
    t.pair[i][0] = static_cast<char>('!' + i / 85);
    t.pair[i][1] = static_cast<char>('!' + i % 85);
  }
  return t;
}
constexpr DigitPairs kDigitPairs = MakeDigitPairs();

// The five digits of v, most significant first: v = (q1 * 85 + d2) * 85^2 + r, with q1 and r
// below 85^2.
inline void PutDigits(char* d, uint32_t v) {
  uint32_t q = v / 7225u;
  uint32_t r = v - q * 7225u;
  uint32_t q1 = q / 85u;
  std::memcpy(d, kDigitPairs.pair[q1], 2);
  d[2] = static_cast<char>('!' + (q - q1 * 85u));
  std::memcpy(d + 3, kDigitPairs.pair[r], 2);
}

inline uint32_t BigEndian(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

BOOL SendLine(CoreOutput* out, FilterNode* node, A85State* s) {
  if (s->fill == 0) return TRUE;
  if (!WriteDown(out, node, reinterpret_cast<const BYTE*>(s->line), s->fill)) return FALSE;
  s->fill = 0;
  return TRUE;
}

// One group into the line; a full line is ended and written below.
inline BOOL PutGroup(CoreOutput* out, FilterNode* node, A85State* s, uint32_t v) {
  if (v == 0) {
    s->line[s->fill++] = 'z';
    s->column += 1;
  } else {
    PutDigits(s->line + s->fill, v);
    s->fill += 5;
    s->column += 5;
  }
  if (s->column < kLineBreakAt) return TRUE;
  s->line[s->fill++] = '\n';
  s->column = 0;
  return SendLine(out, node, s);
}

// A line that could not be written below is still full: it goes first.
BOOL SendKeptLine(CoreOutput* out, FilterNode* node, A85State* s) {
  return s->fill > kLineSize - 7 ? SendLine(out, node, s) : TRUE;
}

BOOL A85Init(CoreOutput*, FilterNode* node, const void*) { return NewFilterState<A85State>(node) != nullptr; }

BOOL A85Write(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  A85State* s = FilterState<A85State>(node);
  if (!SendKeptLine(out, node, s)) return FALSE;
  while (s->pending > 0 && length > 0) {
    s->group[s->pending++] = *data++;
    --length;
    if (s->pending == 4) {
      s->pending = 0;
      if (!PutGroup(out, node, s, BigEndian(s->group))) return FALSE;
    }
  }
  // The groups of the caller's data, with the line position kept in locals (character stores
  // into the line could otherwise alias the state's counters).
  // The line ends when fill reaches breakAt (the characters written out by a flush count too).
  char* line = s->line;
  DWORD fill = s->fill;
  DWORD breakAt = kLineBreakAt - (s->column - s->fill);
  while (length >= 4) {
    uint32_t v = BigEndian(data);
    data += 4;
    length -= 4;
    if (v == 0) {
      line[fill++] = 'z';
    } else {
      PutDigits(line + fill, v);
      fill += 5;
    }
    if (fill >= breakAt) {
      line[fill++] = '\n';
      s->fill = fill;
      s->column = 0;
      if (!SendLine(out, node, s)) return FALSE;
      fill = 0;
      breakAt = kLineBreakAt;
    }
  }
  s->column = fill + (kLineBreakAt - breakAt);
  s->fill = fill;
  for (DWORD i = 0; i < length; ++i) s->group[s->pending++] = data[i];
  return TRUE;
}

BOOL A85Flush(CoreOutput* out, FilterNode* node) {
  if (!SendLine(out, node, FilterState<A85State>(node))) return FALSE;
  return FlushDown(out, node);
}

BOOL A85Close(CoreOutput* out, FilterNode* node) {
  A85State* s = FilterState<A85State>(node);
  BOOL ok = SendLine(out, node, s);
  if (ok) {
    char tail[8];
    DWORD n = 0;
    if (s->pending > 0) {
      BYTE padded[4] = {0, 0, 0, 0};
      std::memcpy(padded, s->group, s->pending);
      PutDigits(tail, BigEndian(padded));
      n = s->pending + 1;
    }
    tail[n++] = '~';
    tail[n++] = '>';
    ok = WriteDown(out, node, reinterpret_cast<const BYTE*>(tail), n);
  }
  FreeFilterState(node);
  return ok;
}

const FilterOps kA85Ops = {A85Write, A85Init, A85Flush, A85Close};

}  // namespace

const FilterOps& Ascii85FilterOps() { return kA85Ops; }

}  // namespace velq::pscore
