// Whether a `_CDEVMODE` image is sound for a control block, and the repair the merge applies to
// its result. An image is valid when its layout fields are stamped as the block says, at least one
// of its markers is present, every option field lies in its range (model/option_ranges.h) and
// every string field is terminated inside the field.
#pragma once

#include "model/devmode.h"
#include "platform/base/types.h"

struct _MCB;

// `dm` is cbSize bytes long: at least the public and document parts (the stored DEVMODE), or the
// complete image; fields of the printer-sticky and state parts are checked when they lie inside.
BOOL IsValidDevmode(const _MCB* mcb, const _CDEVMODE* dm, DWORD cbSize);

// Makes a complete image valid except for its markers: stamps the layout fields, holds every option
// field to its range and terminates every string field (at its last character).
void SanitizeDevmode(const _MCB* mcb, _CDEVMODE* dm);

// Holds the option fields of a complete image's printer-sticky part to their ranges: the part as
// stored printer data gave it, before anything reads it.
void SanitizePrinterPart(const _MCB* mcb, _CDEVMODE* dm);

// The layout fields as the block says: dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra,
// iVersion, iPrinterIndex, iPublicDevmodeSize, iPrivateDevmodeSize, iCompleteDevmodeSize,
// iNumberOfAddOns, iOffsetPS and iOffsetSS.
void StampLayoutFields(const _MCB* mcb, _CDEVMODE* dm);
