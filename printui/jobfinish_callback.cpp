// The UI side's job-finishing callback.
#include "printui/jobfinish_callback.h"

#include "printui/instruction_page.h"

namespace velq::printui {

BOOL ModelJobFinishCallBack(_MCB* mcb, void*, _CDEVMODE* dm, void* hdc, INT code, void* data) {
  // Code 1: the instruction page, when the DEVMODE asks for one. The page mark (21) is not set by
  // the UI side; no other code has an answer here.
  if (code != JFCODE_INSTRUCTIONPAGE || dm == nullptr || dm->fInstructionPage == 0) return 0;
  return DrawInstructionPage(mcb, static_cast<HDC>(hdc), dm, static_cast<DWORD*>(data));
}

}  // namespace velq::printui
