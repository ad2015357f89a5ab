// The PDEV's PostScript resources (type 259): a WORD n, n bytes of text, then a NUL.
#include "model/setting_ids.h"
#include "platform/resource/resource.h"
#include "pscore/actions/action_list.h"
#include "pscore/pdev/pdev.h"
#include "pscore/output/writer.h"

namespace velq::pscore {
namespace {

constexpr int kPSResourceType = 259;

const CHAR* FindIn(HANDLE module, INT id, DWORD* length) {
  if (module == nullptr) return nullptr;
  ULONG size = 0;
  const BYTE* data = static_cast<const BYTE*>(EngFindResource(module, id, kPSResourceType, &size));
  if (data == nullptr || size < 3) return nullptr;
  // The text's length is the word in front of it, and never more than the resource holds.
  const DWORD stated = static_cast<DWORD>(data[0] | data[1] << 8);
  *length = stated < size - 3 ? stated : size - 3;
  return reinterpret_cast<const CHAR*>(data + 2);
}

}  // namespace

const CHAR* FindPSResource(PDEV* pdev, INT id, DWORD* length) {
  if (id == 1 && IsEncapsulatedOutput(pdev)) id = 2;
  const _MCB* mcb = pdev->header.lpMCB;
  const HANDLE modules[3] = {mcb->hFontRes, mcb->hLangRes, pdev->hCoreModule};
  DWORD n = 0;
  for (HANDLE module : modules) {
    const CHAR* text = FindIn(module, id, &n);
    if (text != nullptr) {
      if (length != nullptr) *length = n;
      return text;
    }
  }
  return nullptr;
}

BOOL SendPSResource(PDEV* pdev, INT id) {
  if ((pdev->out.dwJobFlags & kJobDisabling) != 0) return FALSE;
  DWORD length = 0;
  const CHAR* text = FindPSResource(pdev, id, &length);
  if (text == nullptr) return FALSE;
  return WriteBytes(pdev->out, text, length, kModePostScript);
}

}  // namespace velq::pscore
