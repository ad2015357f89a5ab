// The instruction page.
#include "printui/instruction_page.h"

#include "platform/kernel/memory.h"
#include "platform/resource/resource.h"
#include "printui/dc_queries.h"

namespace velq::printui {

std::u16string InstructionPictureName(const _CDEVMODE* dm) {
  if (dm == nullptr) return {};
  const char16_t* side = dm->iDuplex == 1 ? u"LE" : dm->iDuplex == 2 ? u"SE" : nullptr;
  if (side == nullptr) return {};
  std::u16string name = dm->dm.dmOrientation == DMORIENT_PORTRAIT ? u"P" : u"L";
  name += dm->iFaceUpTray != 0 ? u"FaceUp" : u"FaceDn";
  return name + side;
}

BOOL HasInstructionPicture(const _MCB* mcb, const _CDEVMODE* dm) {
  if (mcb == nullptr || mcb->hLangRes == nullptr) return FALSE;
  const std::u16string name = InstructionPictureName(dm);
  if (name.empty()) return FALSE;
  return FindResourceW(mcb->hLangRes, name.c_str(), u"METAFILE") != nullptr ? TRUE : FALSE;
}

_CDEVMODE* DcDevmodeOfBlock(HDC hdc, const _MCB* mcb) {
  if (mcb == nullptr || mcb->iCompleteDevmodeSize <= 0) return nullptr;
  DWORD size = 0;
  void* dm = GetDevmodeFromHDC(hdc, &size);
  if (dm != nullptr && size != static_cast<DWORD>(mcb->iCompleteDevmodeSize)) {
    GlobalFree(dm);
    dm = nullptr;
  }
  return static_cast<_CDEVMODE*>(dm);
}

void JobFinishingDrawInstructionPage(HDC hdc, _MCB* mcb) {
  if (mcb == nullptr || mcb->pfnModelJobFinishCallBack == nullptr) return;
  _CDEVMODE* dm = DcDevmodeOfBlock(hdc, mcb);
  if (dm == nullptr) return;
  // The picture is looked up first: without one no instruction page is opened at all.
  if (dm->iJobFinishType == 1 && HasInstructionPicture(mcb, dm)) {
    ExtEscape(hdc, JFESC_STARTINSTRUCTIONPAGE, 0, nullptr, 0, nullptr);
    DWORD count = 0;
    mcb->pfnModelJobFinishCallBack(mcb, nullptr, dm, hdc, JFCODE_INSTRUCTIONPAGE, &count);
    // The page opened with 15230 is always closed, also when nothing was drawn on it.
    ExtEscape(hdc, JFESC_ENDINSTRUCTIONPAGE, sizeof count, reinterpret_cast<LPCSTR>(&count), 0, nullptr);
  }
  GlobalFree(dm);
}

BOOL DrawInstructionPage(_MCB*, HDC, const _CDEVMODE*, DWORD* count) {
  // No picture of these names ships, and the layer plays no metafiles: nothing is drawn, and the
  // count says so.
  if (count != nullptr) *count = 0;
  return TRUE;
}

}  // namespace velq::printui
