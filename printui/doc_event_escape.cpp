// The player's page-mark escape as a document event.
#include <cstring>

#include "platform/kernel/memory.h"
#include "printui/dc_queries.h"
#include "printui/doc_events.h"
#include "printui/instruction_page.h"

namespace velq::printui {
namespace {

constexpr size_t kCodeAt = 4;     // the WORD holding the code
constexpr size_t kAnswerAt = 8;   // the DWORD receiving the answer
constexpr size_t kPageMarkSize = kAnswerAt + sizeof(DWORD);

}  // namespace

int JFDocEventEscape(HANDLE, HDC hdc, _MCB* mcb, int escape, int cbIn, const void* in, ULONG cbOut, void* out) {
  if (escape != JFESC_PAGEMARK_EVENT || in == nullptr || out == nullptr || cbIn < 0) return 0;
  if (static_cast<ULONG>(cbIn) != cbOut || cbOut < kPageMarkSize) return 0;
  WORD code = 0;
  std::memcpy(&code, static_cast<const BYTE*>(in) + kCodeAt, sizeof code);
  if (code != JFQUERY_PAGEMARK || mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr) return 0;
  // The model reads the whole settings image: a DC's DEVMODE of another size is not handed on.
  _CDEVMODE* dm = DcDevmodeOfBlock(hdc, mcb);
  const DWORD answer = static_cast<DWORD>(
      mcb->pfnModelJobFinishCallBack(mcb, nullptr, dm, hdc, JFQUERY_PAGEMARK, const_cast<void*>(in)));
  if (dm != nullptr) GlobalFree(dm);
  std::memcpy(static_cast<BYTE*>(out) + kAnswerAt, &answer, sizeof answer);
  return answer == 1 ? 1 : 0;
}

}  // namespace velq::printui
