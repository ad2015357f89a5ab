// The paper-size engine. A job's paper is held twice: in the public DEVMODE (dmPaperSize,
// dmFormName, dmPaperWidth and dmPaperLength in tenths of a millimetre) and in the UI fields
// (iPaperSize = row of the model's PAPER table, or a user paper after it; iPaperWidth and
// iPaperHeight = the custom size in paper-table units). The engine converts between the two,
// checks a paper against the model (each model row has a condition) and against the paper source,
// and installs a fallback paper. User papers (model/upm.h) are rows n .. n + u - 1 after the n
// model rows.
#pragma once

#include "model/devmode.h"
#include "platform/base/types.h"

struct _MCB;

// Modes of ModelGetPaperSize.
#define PAPER_UICB_TO_DM 0
#define PAPER_DM_TO_UICB 1
#define PAPER_CHECK_DM 2
#define PAPER_CHECK_UICB 3

// Modes of MapPaperValue.
#define PAPERMAP_ROW_TO_CODE 0
#define PAPERMAP_CODE_TO_ROW 1
#define PAPERMAP_CHECK_CODE 2
#define PAPERMAP_CHECK_ROW 3

// Characters of a paper name buffer, terminator included (the size of dmFormName).
#define PAPER_NAME_CHARS 32

// The paper of dm after converting it by mode: dmPaperSize for modes 0 and 2, iPaperSize for modes
// 1 and 3. `source` is dm itself or the DEVMODE that is merged into dm; it is read, dm written.
// A paper that is no usable row is replaced by the fallback: `defaultValue` (a paper code) when it
// is usable, else the paper of the block's default DEVMODE, else the first usable row. *notTaken
// (optional) is set when that happened, when a custom size had to be clamped (modes 0 and 1), or
// when the paper source's entry of the bin-paper map does not list the paper.
INT ModelGetPaperSize(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source, INT mode, const SHORT* paperSource,
                      INT defaultValue, BOOL* notTaken = nullptr);

// Paper values over the model's usable rows and the user papers. Mode 0: row -> code; 1: code ->
// row; 2: a code that names a usable paper, unchanged; 3: a row that is a usable paper, unchanged.
// The default is converted by the same rule first (nothing: 0). When `value` maps, *notFound = 0
// and the mapped value is returned, else *notFound = 1 and the converted default. Conditions are
// evaluated with dm as buffer A and the mode as the extra value.
INT MapPaperValue(const _MCB* mcb, _CDEVMODE* dm, INT value, INT mode, INT defaultValue, BOOL* notFound);

// The name of a paper row from the language resources (user rows: the user paper's name) into a
// buffer of PAPER_NAME_CHARS characters; returns its length (0: no name).
INT ModelGetPaperName(const _MCB* mcb, INT row, WCHAR* buffer);

// The conversions. Those that can clamp a custom size return TRUE when they did.
BOOL PaperSizeUicbToDm(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source);
BOOL PaperSizeDmToUicb(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source);
BOOL PaperSizeDmToDm(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source);
void PaperSizeUicbToUicb(const _MCB* mcb, _CDEVMODE* dm, const _CDEVMODE* source);
// Install the paper with a code in the public fields, or in the UI fields; FALSE when no row has
// the code.
BOOL PaperSizeSetDm(const _MCB* mcb, _CDEVMODE* dm, INT code);
BOOL PaperSizeSetUicb(const _MCB* mcb, _CDEVMODE* dm, INT code);

// The model's custom-size limits in paper-table units.
INT ModelGetMaxPaperLength(const _MCB* mcb);
INT ModelGetMinPaperLength(const _MCB* mcb);
INT ModelGetMaxPaperWidth(const _MCB* mcb);
INT ModelGetMinPaperWidth(const _MCB* mcb);

// Unit conversions (all divisions truncate; computed without overflow).
// Paper-table or custom UI units (units per inch `unit`) to tenths of a millimetre.
INT PaperUnitsToTenthMm(INT value, INT unit);
// Tenths of a millimetre to paper-table units.
INT TenthMmToPaperUnits(INT value, INT unit);
