// The characters the model substitutes in a printer font: its capacity asked once per PDEV
// (code 11), then the font's characters (code 12) through the PDEV's query block.
#include <algorithm>
#include <cstring>

#include "finishing/core/jf_font.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

constexpr INT kModelQueryMaxSubst = 11, kModelQuerySubst = 12;
// The query block: WCHAR[32] face, DWORD weight, DWORD italic, DWORD character set, BYTE
// capacity, BYTE count, then the characters.
constexpr size_t kQueryFace = 0, kQueryWeight = 64, kQueryItalic = 68, kQueryCharSet = 72, kQueryCapacity = 76,
                 kQueryCount = 77, kQueryChars = 78;
constexpr DWORD kQueryFaceChars = 32;

BOOL Ask(PDEVHEADER* pdev, INT code, void* data) {
  _MCB* mcb = pdev->lpMCB;
  if (mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr) return FALSE;
  return mcb->pfnModelJobFinishCallBack(mcb, pdev, pdev->lpDevmode, nullptr, code, data);
}

}  // namespace

DWORD GetSubstChars(PDEVHEADER* pdev, JobFinishState* st, const JfFaceKeys& keys, WORD weight, bool italic,
                    WORD* chars, BYTE* count) {
  *count = 0;
  if (st->fSubstAvailable == 0) return 0;
  if (st->lpSubstQuery == nullptr) {
    DWORD answer = 0;
    const BOOL asked = Ask(pdev, kModelQueryMaxSubst, &answer);
    const auto capacity = static_cast<LONG>(answer);
    if (asked != 1 || capacity <= 0) {
      st->fSubstAvailable = 0;  // for the rest of the PDEV's life
      return 0;
    }
    const DWORD kept = std::min<DWORD>(static_cast<DWORD>(capacity), kMaxSubstChars);
    void* block = CoreHeapAlloc(kQueryChars + 2 * size_t{kept});
    if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    st->lpSubstQuery = block;
    st->bMaxSubstChars = static_cast<BYTE>(kept);
  }
  const DWORD capacity = st->bMaxSubstChars;
  auto* block = static_cast<BYTE*>(st->lpSubstQuery);
  std::memset(block, 0, kQueryChars + 2 * size_t{capacity});
  for (DWORD i = 0; i < keys.familyLength && i < kQueryFaceChars; ++i) {
    const WCHAR c = FamilyChar(keys, i);
    std::memcpy(block + kQueryFace + 2 * i, &c, sizeof c);
  }
  PutLe32(block + kQueryWeight, weight);
  PutLe32(block + kQueryItalic, italic ? 1 : 0);
  PutLe32(block + kQueryCharSet, keys.charSet);
  block[kQueryCapacity] = static_cast<BYTE>(capacity);
  block[kQueryCount] = 0;
  if (Ask(pdev, kModelQuerySubst, block) != 1) return 0;
  const DWORD n = std::min<DWORD>(capacity, block[kQueryCount]);
  std::memcpy(chars, block + kQueryChars, 2 * size_t{n});
  *count = static_cast<BYTE>(n);
  return 0;
}

}  // namespace velq::finishing
