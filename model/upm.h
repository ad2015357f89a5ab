// User-defined papers as the paper-size engine sees them: the stored paper record and the four
// entry points of the user-paper handler. The engine treats user papers as rows after the model's
// papers (rows n .. n + count - 1) and asks for them only through these functions.
#pragma once

#include <cstddef>

#include "model/devmode.h"
#include "platform/base/types.h"

struct _MCB;

// One user paper as stored with the printer (188 bytes). Only the named fields are read.
typedef struct _UPM_PAPER {
  WCHAR szName[64];      // 0: NUL-terminated; read with a limit of 32 characters
  INT iWidth;            // 128: paper-table units (1/300 inch)
  INT iLength;           // 132
  BYTE abReserved1[40];  // 136
  INT iPaperCode;        // 176: first user code + index, set on every read
  INT iEquivalentRow;    // 180: row of the model's PAPER table
  BYTE abReserved2[4];   // 184
} UPM_PAPER;
static_assert(sizeof(UPM_PAPER) == 188);
static_assert(offsetof(UPM_PAPER, iWidth) == 128 && offsetof(UPM_PAPER, iLength) == 132);
static_assert(offsetof(UPM_PAPER, iPaperCode) == 176 && offsetof(UPM_PAPER, iEquivalentRow) == 180);

// Number of user papers of the printer behind dm (0 when there are none or they cannot be read).
INT UPMGetPaperCount(const _MCB* mcb, _CDEVMODE* dm);
// The name of user paper `index`: at most limit - 1 characters and a NUL; FALSE when there is no
// such paper.
BOOL UPMGetPaperName(const _MCB* mcb, _CDEVMODE* dm, INT index, WCHAR* buffer, INT limit);
// A copy of the record of user paper `index` with its code; FALSE when there is no such paper.
BOOL UPMGetPaperMetrics(const _MCB* mcb, _CDEVMODE* dm, INT index, UPM_PAPER* out);
// The code of the model paper a user paper code stands for; any other code is returned unchanged.
INT UPMGetEquivalentPaperType(const _MCB* mcb, _CDEVMODE* dm, INT code);
