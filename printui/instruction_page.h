// The instruction page of a recorded job: at the job's first STARTPAGE the job-finishing core is
// told that an instruction page follows (15230), the UI side's callback draws it, and the core
// gets the count of instruction pages drawn (15231). The page is a picture of the language
// library chosen by the orientation, the face-up tray and the duplex side.
#pragma once

#include <string>

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#define DRVESC_PAGENUMBER 15004
#define JFESC_STARTINSTRUCTIONPAGE 15230
#define JFESC_ENDINSTRUCTIONPAGE 15231
#define JFCODE_INSTRUCTIONPAGE 1

namespace velq::printui {

// The picture's resource name for a DEVMODE: "P" or "L" (dmOrientation 1: portrait), "FaceUp" or
// "FaceDn" (iFaceUpTray), "LE" or "SE" (iDuplex 1 or 2); empty for another iDuplex.
std::u16string InstructionPictureName(const _CDEVMODE* dm);

// TRUE when the block's language library carries the DEVMODE's picture (type "METAFILE").
BOOL HasInstructionPicture(const _MCB* mcb, const _CDEVMODE* dm);

// The first STARTPAGE of a document: on a recorded job (iJobFinishType 1) whose picture exists,
// 15230, the block's callback with code 1 and 15231 with the count it drew. Without the picture
// nothing is sent and nothing is drawn. The DC's DEVMODE is taken only when its size is the
// block's complete size.
void JobFinishingDrawInstructionPage(HDC hdc, _MCB* mcb);

// Draws the instruction page when the DEVMODE's picture exists and can be played; *count is the
// number of pages drawn (0 when nothing was drawn). 1.
BOOL DrawInstructionPage(_MCB* mcb, HDC hdc, const _CDEVMODE* dm, DWORD* count);

// The DC's DEVMODE when its size is the block's complete size, else NULL; freed with GlobalFree.
_CDEVMODE* DcDevmodeOfBlock(HDC hdc, const _MCB* mcb);

}  // namespace velq::printui
