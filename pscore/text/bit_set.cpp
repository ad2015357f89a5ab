// Bit sets with their count in front.
#include "pscore/text/bit_set.h"

#include <cstring>

#include "pscore/pool/core_pool.h"

namespace velq::pscore {

namespace {
// Keeps each bit set in one pool block: a DWORD with the number of bits, then the bits packed from
// the lowest bit of each byte. The stored count bounds every access, and a null set counts as
// having no bits.
size_t BytesOf(DWORD bits) { return (static_cast<size_t>(bits) + 7) / 8; }
}  // namespace

BYTE* CreateBitSet(DWORD bits) {
  // For 10 bits this is 4 + 2 = 6 bytes.
  const size_t size = sizeof(DWORD) + BytesOf(bits);
  auto* set = static_cast<BYTE*>(CoreHeapAlloc(size));
  if (set == nullptr) return nullptr;
  std::memset(set, 0, size);
  std::memcpy(set, &bits, sizeof bits);
  return set;
}

BYTE* CopyBitSet(const BYTE* set) {
  if (set == nullptr) return nullptr;
  // The size comes from the source's own count, so the copy includes it.
  const size_t size = sizeof(DWORD) + BytesOf(BitSetCount(set));
  auto* copy = static_cast<BYTE*>(CoreHeapAlloc(size));
  if (copy != nullptr) std::memcpy(copy, set, size);
  return copy;
}

DWORD BitSetCount(const BYTE* set) {
  if (set == nullptr) return 0;
  DWORD bits;
  std::memcpy(&bits, set, sizeof bits);
  return bits;
}

void ClearAllBits(BYTE* set) {
  if (set != nullptr) std::memset(set + sizeof(DWORD), 0, BytesOf(BitSetCount(set)));
}

void SetBit(BYTE* set, DWORD bit) {
  if (set == nullptr || bit >= BitSetCount(set)) return;
  // Bit 10 is mask 4 in byte 5: 4 + 10 / 8, then 1 << 2.
  set[sizeof(DWORD) + bit / 8] |= static_cast<BYTE>(1u << (bit % 8));
}

BOOL TestBit(const BYTE* set, DWORD bit) {
  if (set == nullptr || bit >= BitSetCount(set)) return FALSE;
  return (set[sizeof(DWORD) + bit / 8] & (1u << (bit % 8))) != 0 ? TRUE : FALSE;
}

}  // namespace velq::pscore
