// The RunLength encoder (RunLengthDecode format).
//
// Writes collect in a 4,096-byte input buffer; a write of 2,048 bytes or more, or one that does
// not fit, first encodes what is buffered, and a write of 2,048 bytes or more is then encoded
// straight from the caller's data. Each such chunk is encoded on its own: runs do not span
// chunks. A run of 3 or more equal bytes goes out in repeat pieces of at most 128 (257 - count,
// byte); when fewer than 3 bytes of the run remain after a piece they join the literal stretch
// that follows. Literal bytes go out in pieces of at most 128 (count - 1, bytes). The encoded
// pieces collect in a 4,096-byte output buffer, written below when the next piece would not fit
// and at the end of every chunk. Close writes the end-of-data byte 128.
#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr DWORD kInputSize = 4096;
constexpr DWORD kDirectWrite = 2048;
constexpr DWORD kMaxPiece = 128;
constexpr DWORD kMinRepeat = 3;
constexpr BYTE kEndOfData = 128;

struct RleState {
  DWORD inFill;
  BYTE in[kInputSize];
  FilterOutput<4096> out;
};

// One piece: its header byte and n bytes (a literal) or one byte (a repeat).
BOOL PutPiece(CoreOutput* out, FilterNode* node, RleState* s, BYTE header, const BYTE* bytes, DWORD n) {
  if (!s->out.Reserve(out, node, n + 1)) return FALSE;
  s->out.bytes[s->out.fill++] = header;
  if (n > 0) std::memcpy(s->out.bytes + s->out.fill, bytes, n);
  s->out.fill += n;
  return TRUE;
}

BOOL PutLiteral(CoreOutput* out, FilterNode* node, RleState* s, const BYTE* p, DWORD n) {
  while (n > 0) {
    DWORD k = n < kMaxPiece ? n : kMaxPiece;
    if (!PutPiece(out, node, s, static_cast<BYTE>(k - 1), p, k)) return FALSE;
    p += k;
    n -= k;
  }
  return TRUE;
}

BOOL EncodeChunk(CoreOutput* out, FilterNode* node, RleState* s, const BYTE* p, DWORD n) {
  DWORD literalStart = 0;
  DWORD i = 0;
  while (i < n) {
    DWORD j = i + 1;
    while (j < n && p[j] == p[i]) ++j;
    DWORD run = j - i;
    if (run < kMinRepeat) {
      i = j;
      continue;
    }
    if (!PutLiteral(out, node, s, p + literalStart, i - literalStart)) return FALSE;
    while (run >= kMinRepeat) {
      DWORD k = run < kMaxPiece ? run : kMaxPiece;
      if (!PutPiece(out, node, s, static_cast<BYTE>(257 - k), p + i, 1)) return FALSE;
      i += k;
      run -= k;
    }
    literalStart = i;
    i += run;
  }
  if (!PutLiteral(out, node, s, p + literalStart, n - literalStart)) return FALSE;
  return s->out.Drain(out, node);
}

BOOL EncodeBuffered(CoreOutput* out, FilterNode* node, RleState* s) {
  DWORD n = s->inFill;
  s->inFill = 0;
  if (n == 0) return s->out.Drain(out, node);
  return EncodeChunk(out, node, s, s->in, n);
}

BOOL RleInit(CoreOutput*, FilterNode* node, const void*) { return NewFilterState<RleState>(node) != nullptr; }

BOOL RleWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  RleState* s = FilterState<RleState>(node);
  if (length >= kDirectWrite || length > kInputSize - s->inFill) {
    if (!EncodeBuffered(out, node, s)) return FALSE;
  }
  if (length >= kDirectWrite) return EncodeChunk(out, node, s, data, length);
  std::memcpy(s->in + s->inFill, data, length);
  s->inFill += length;
  return TRUE;
}

BOOL RleFlush(CoreOutput* out, FilterNode* node) {
  if (!EncodeBuffered(out, node, FilterState<RleState>(node))) return FALSE;
  return FlushDown(out, node);
}

BOOL RleClose(CoreOutput* out, FilterNode* node) {
  RleState* s = FilterState<RleState>(node);
  BOOL ok = EncodeBuffered(out, node, s);
  if (ok) ok = PutPiece(out, node, s, kEndOfData, nullptr, 0) && s->out.Drain(out, node);
  FreeFilterState(node);
  return ok;
}

const FilterOps kRleOps = {RleWrite, RleInit, RleFlush, RleClose};

}  // namespace

const FilterOps& RunLengthFilterOps() { return kRleOps; }

}  // namespace velq::pscore
