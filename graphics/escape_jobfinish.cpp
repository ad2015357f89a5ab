// The journal player's queries to the model through escapes 15206 and 15212.
#include "graphics/escape_jobfinish.h"

#include <cstring>

#include "graphics/model_callbacks.h"
#include "graphics/prologue.h"

namespace velq::graphics {
namespace {

constexpr ULONG kCodeWord = 2;        // 15206: the code word before the block
constexpr ULONG kPageMarkCodeAt = 4;  // 15212: the code's place in the input

WORD ReadWord(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Holds the block's own count to what `size` bytes hold; false when not even the block's header
// fits, or when a font-code block asks for more items than it holds (the answer is true only for
// the exact capacity, so a lowered one would answer a question the caller did not ask).
bool BoundBlock(INT code, BYTE* block, ULONG size) {
  if (code == JFQUERY_PHYS_ORDER) {
    if (size < PHYSORDER_HEADER) return false;
    DWORD entries;
    std::memcpy(&entries, block + 4, sizeof entries);
    const DWORD room = (size - PHYSORDER_HEADER) / sizeof(DWORD);
    if (entries > room) std::memcpy(block + 4, &room, sizeof room);
    return true;
  }
  // Code 13: the query header up to the capacity byte, then 82-byte items from byte 77.
  if (size < SUBSTQUERY_CAPACITY + 1) return false;
  const ULONG room = (size - SUBSTQUERY_ITEMS) / sizeof(FONTCODEITEM);
  return block[SUBSTQUERY_CAPACITY] <= room;
}

}  // namespace

ULONG EscJobFinishCallback(_MCB* mcb, PDEVHEADER* pdev, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (cjIn != cjOut || (iEsc != JFESC_QUERY && iEsc != JFESC_PAGEMARK)) return 0;
  if (mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr || pvIn == nullptr || pvOut == nullptr) return 0;
  const BYTE* in = static_cast<const BYTE*>(pvIn);
  BYTE* out = static_cast<BYTE*>(pvOut);
  INT code;
  BYTE* block;
  ULONG blockSize;
  if (iEsc == JFESC_QUERY) {
    if (cjIn < kCodeWord) return 0;
    code = ReadWord(in);
    if (code != JFQUERY_PHYS_ORDER && code != JFQUERY_FONT_CODE_DATA) return 0;
    std::memmove(out, in, cjIn);
    block = out + kCodeWord;
    blockSize = cjOut - kCodeWord;
  } else {
    if (cjIn < kPageMarkCodeAt + sizeof(WORD)) return 0;
    code = ReadWord(in + kPageMarkCodeAt);
    if (code != JFQUERY_PHYS_ORDER && code != JFQUERY_FONT_CODE_DATA) return 0;
    block = out;
    blockSize = cjOut;
  }
  if (!BoundBlock(code, block, blockSize)) return 0;
  return mcb->pfnModelJobFinishCallBack(mcb, pdev, PdevSettings(pdev), nullptr, code, block) == 1 ? 1 : 0;
}

}  // namespace velq::graphics
