// The resident TrueType list: at STARTDOCPOST the PostScript core gets every TrueType face the DC
// offers (escape 15010), so that it knows which faces the printer's host holds.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#define DRVESC_RESIDENTFONTS 15010

namespace velq::printui {

// One face of the list: 70 bytes.
#pragma pack(push, 1)
struct ResidentFace {
  WCHAR szFaceName[32];
  WORD wWeight;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  BYTE bFlags;  // bit 0 italic, bit 1 underline, bit 2 strike-out
  BYTE bReserved;
};
#pragma pack(pop)
static_assert(sizeof(ResidentFace) == 70);

// The faces of the DC's TrueType families, family by family; room is made 32 entries at a time.
std::vector<ResidentFace> ResidentTrueTypeFaces(HDC hdc);

// STARTDOCPOST: when the DC supports 15010, the list is sent with it (count x 70 bytes).
void SendResidentTrueTypeList(HDC hdc);

}  // namespace velq::printui
