// GetDevmodeEntry: VALUEREF -> field, with the part offsets of a control block or, without one,
// the offsets remembered from the last call that had one.
#include "model/valueref.h"

#include <atomic>

#include "model/mcb.h"
#include "platform/kernel/sysinfo.h"

namespace {

std::atomic<INT> gRememberedOffsetPS{0};
std::atomic<INT> gRememberedOffsetSS{0};

INT RememberedOffset(const std::atomic<INT>& offset, const char* report) {
  const INT value = offset.load();
  if (value == 0) OutputDebugStringA(report);
  return value;
}

}  // namespace

void* GetDevmodeEntry(const _MCB* mcb, _CDEVMODE* dm, VALUEREF ref) {
  if (ref == 0 || dm == nullptr) return nullptr;
  INT base = 0;
  const int part = velq::model::RefPart(ref);
  if (mcb != nullptr) {
    gRememberedOffsetPS.store(mcb->iOffsetPS);
    gRememberedOffsetSS.store(mcb->iOffsetSS);
    if (part == VALUEREF_PART_PRINTER) base = mcb->iOffsetPS;
    if (part == VALUEREF_PART_STATE) base = mcb->iOffsetSS;
  } else {
    if (part == VALUEREF_PART_PRINTER) base = RememberedOffset(gRememberedOffsetPS, "ASSERT upmcbk 438\r\n");
    if (part == VALUEREF_PART_STATE) base = RememberedOffset(gRememberedOffsetSS, "ASSERT upmcbk 439\r\n");
  }
  return reinterpret_cast<BYTE*>(dm) + base + velq::model::RefOffset(ref);
}

void velq::model::ResetRememberedOffsetsForTesting() {
  gRememberedOffsetPS.store(0);
  gRememberedOffsetSS.store(0);
}
