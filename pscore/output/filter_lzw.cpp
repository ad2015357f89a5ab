// The LZW encoder (LZWDecode format with early change).
//
// Codes are packed most significant bit first, starting 9 bits wide; 256 clears the table, 257
// ends the data, new codes start at 258. The string table is reached through a hash of 8,191
// slots: (prefix p, byte b) starts at ((p + b * 32) * 2) mod 8191 and steps on by b + 1 on a
// collision. A miss writes the prefix; when the next free code has reached the width threshold,
// at 4,095 the byte is written as a code followed by a clear (the table starts again and there
// is no prefix), below it the width grows by one bit and the threshold doubles (511, 1023, 2047,
// 4095). Otherwise (p, b) gets the next free code and b becomes the prefix.
//
// A new encoder has not started (its next free code holds 0xFFFF, below 258 as a signed 16-bit
// value): its first byte writes a clear first, so every stream begins with code 256. Close writes
// the prefix, then 257 and zero bits to a byte boundary; an encoder closed before any byte writes
// only 257 (the two bytes 0x80 0x80).
//
// The encoder works on the caller's data directly and hands its output down in pieces of
// 4,096 - 16 bytes or more; the output is what an encoder working from a 4,096-byte input buffer
// produces.
#include <cstdint>

#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

namespace velq::pscore {
namespace {

constexpr uint16_t kClear = 256;
constexpr uint16_t kEnd = 257;
constexpr uint16_t kFirstCode = 258;
constexpr uint16_t kLastCode = 4095;
constexpr uint16_t kNotStarted = 0xFFFF;
constexpr int kFirstWidth = 9;
constexpr int kMaxWidth = 12;
constexpr uint16_t kFirstThreshold = 511;
constexpr DWORD kHashSlots = 8191;
constexpr DWORD kSendAt = 4096 - 16;

struct LzwState {
  uint16_t next;  // the next free code
  uint16_t threshold;
  int width;
  BOOL hasPrefix;
  uint16_t prefix;
  uint32_t bits;  // bits not yet in the output, in the low bitCount bits
  int bitCount;
  FilterOutput<4096> out;
  uint16_t slot[kHashSlots];  // code of the entry in the slot; 0 for an empty slot
  uint16_t entryPrefix[kLastCode + 1];
  BYTE entryByte[kLastCode + 1];
};

inline void PutCode(LzwState* s, uint32_t code) {
  s->bits = s->bits << s->width | code;
  s->bitCount += s->width;
  while (s->bitCount >= 8) {
    s->bitCount -= 8;
    s->out.bytes[s->out.fill++] = static_cast<BYTE>(s->bits >> s->bitCount);
  }
}

void ClearTable(LzwState* s) {
  s->width = kFirstWidth;
  s->next = kFirstCode;
  s->threshold = kFirstThreshold;
  std::memset(s->slot, 0, sizeof s->slot);
}

inline void EncodeByte(LzwState* s, BYTE b) {
  if (!s->hasPrefix) {
    if (static_cast<int16_t>(s->next) < static_cast<int16_t>(kFirstCode)) {
      PutCode(s, kClear);
      ClearTable(s);
    }
    s->prefix = b;
    s->hasPrefix = TRUE;
    return;
  }
  const uint32_t p = s->prefix;
  uint32_t h = ((p + static_cast<uint32_t>(b) * 32) * 2) % kHashSlots;
  for (uint16_t code; (code = s->slot[h]) != 0;) {
    if (s->entryPrefix[code] == p && s->entryByte[code] == b) {
      s->prefix = code;
      return;
    }
    h += static_cast<uint32_t>(b) + 1;
    if (h >= kHashSlots) h -= kHashSlots;
  }
  PutCode(s, p);
  if (s->next >= s->threshold) {
    if (s->next >= kLastCode) {
      PutCode(s, b);
      PutCode(s, kClear);
      ClearTable(s);
      s->hasPrefix = FALSE;
      return;
    }
    ++s->width;
    s->threshold = static_cast<uint16_t>(s->threshold * 2 + 1);
  }
  s->entryPrefix[s->next] = static_cast<uint16_t>(p);
  s->entryByte[s->next] = b;
  s->slot[h] = s->next;
  ++s->next;
  s->prefix = b;
}

BOOL LzwInit(CoreOutput*, FilterNode* node, const void*) {
  LzwState* s = NewFilterState<LzwState>(node);
  if (s == nullptr) return FALSE;
  s->next = kNotStarted;
  s->width = kFirstWidth;
  s->threshold = kFirstThreshold;
  return TRUE;
}

BOOL LzwWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  LzwState* s = FilterState<LzwState>(node);
  for (DWORD i = 0; i < length; ++i) {
    if (s->out.fill >= kSendAt && !s->out.Drain(out, node)) return FALSE;
    EncodeByte(s, data[i]);
  }
  return TRUE;
}

BOOL LzwFlush(CoreOutput* out, FilterNode* node) {
  if (!FilterState<LzwState>(node)->out.Drain(out, node)) return FALSE;
  return FlushDown(out, node);
}

BOOL LzwClose(CoreOutput* out, FilterNode* node) {
  LzwState* s = FilterState<LzwState>(node);
  BOOL ok = s->out.fill < kSendAt || s->out.Drain(out, node);
  if (ok) {
    if (s->hasPrefix) {
      PutCode(s, s->prefix);
      // The decoder adds an entry for this code too and reads the next code one bit wider when
      // that entry reaches the threshold: the end code has to be written at that width.
      if (s->next >= s->threshold && s->width < kMaxWidth) ++s->width;
    }
    PutCode(s, kEnd);
    if (s->bitCount > 0) {
      s->out.bytes[s->out.fill++] = static_cast<BYTE>(s->bits << (8 - s->bitCount));
      s->bitCount = 0;
    }
    ok = s->out.Drain(out, node);
  }
  FreeFilterState(node);
  return ok;
}

const FilterOps kLzwOps = {LzwWrite, LzwInit, LzwFlush, LzwClose};

}  // namespace

const FilterOps& LzwFilterOps() { return kLzwOps; }

}  // namespace velq::pscore
