// The header test of a DEVMODE from outside.
#include "model/devmode_ownership.h"

#include <cstring>

#include "model/mcb.h"

namespace {

// Recognises this driver's own DEVMODE by comparing its private header with the block's default,
// and lets single fields be read only after that test. Values are copied out bytewise because
// outside input need not be aligned.
INT ReadInt(const BYTE* bytes, size_t offset) {
  INT v = 0;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

}  // namespace

BOOL IsOwnDevmode(const _MCB* mcb, const DEVMODEW* in, size_t inSize) {
  if (mcb == nullptr || mcb->lpDefaultDM == nullptr || in == nullptr) return FALSE;
  const _CDEVMODE* def = mcb->lpDefaultDM;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
  // The markers and the private header lie inside the declared size, or the input has none.
  if (inSize < offsetof(_CDEVMODE, iDevModeCheck3) + sizeof(INT)) return FALSE;
  // One intact marker is enough; the identity fields below must all match.
  const bool marked = ReadInt(bytes, offsetof(_CDEVMODE, iDevModeCheck1)) == CDM_CHECK1 ||
                      ReadInt(bytes, offsetof(_CDEVMODE, iDevModeCheck2)) == CDM_CHECK2 ||
                      ReadInt(bytes, offsetof(_CDEVMODE, iDevModeCheck3)) == CDM_CHECK3;
  const bool ours = ReadInt(bytes, offsetof(_CDEVMODE, iVersion)) == def->iVersion &&
                    ReadInt(bytes, offsetof(_CDEVMODE, iPrinterIndex)) == def->iPrinterIndex &&
                    ReadInt(bytes, offsetof(_CDEVMODE, iPrivateDevmodeSize)) == def->iPrivateDevmodeSize;
  return marked && ours && in->dmDriverVersion == def->dm.dmDriverVersion ? TRUE : FALSE;
}

BOOL ReadOwnDevmodeField(const _MCB* mcb, const DEVMODEW* in, size_t inSize, size_t offset, void* out, size_t size) {
  // Cleared first, so that every refusal leaves zeros in the caller's buffer.
  std::memset(out, 0, size);
  // Testing offset first keeps the subtraction from wrapping. With inSize 4252, offset 4250 and
  // size 4, only 2 bytes remain and the read is refused.
  if (!IsOwnDevmode(mcb, in, inSize) || offset > inSize || size > inSize - offset) return FALSE;
  std::memcpy(out, reinterpret_cast<const BYTE*>(in) + offset, size);
  return TRUE;
}
