// The life cycle of a job's `_CDEVMODE`: the model's default, the merge with a DEVMODE from
// outside, validation of the public fields, the conversions between the public fields (platform
// values) and the UI fields (indexes into the model's value maps), and the model rules that run
// after each of them. Hosts reach these through the model control block's callback row.
#pragma once

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"

// Builds the model's default `_CDEVMODE` at the block's lpDefaultDM (the block's builder then runs
// ModelDMtoUICB on it). The third argument (a DEVMODE or a device name) is not used. FALSE for a
// block without a default image or a model index outside the device-name table.
BOOL CreateDefaultDM(_MCB* mcb, INT modelIndex, const void* devmodeOrName);

// 1 when the user's locale is metric: every country but 1, 2, 50-59 and 500-599; a locale
// without a country is not metric.
BOOL bIsMetric();

// The model index of a device name: 0 for a NULL name or when the table has one row; else the
// first row whose name equals the name exactly. A name no row has gives iNumDevices, no valid
// index, with ERROR_INVALID_PARAMETER: callers refuse it.
INT GetPrinterIndex(LPCWSTR deviceName);

// Clamps the public fields of a complete image to what the model supports, then runs the model
// rules.
void ModelValidateEnvironment(const _MCB* mcb, _CDEVMODE* dm);

// Merges a DEVMODE from outside into `out` (a complete image: the block's default or an earlier
// result). `in` is dmSize + dmDriverExtra bytes long and is never read beyond that; its private
// part is taken over only when it is this driver's (current or old layout); its option values are
// held to their ranges and the layout fields of `out` are stamped from the block afterwards.
// Returns the result of the model rules.
INT ModelMergeEnvironment(_MCB* mcb, _CDEVMODE* out, const DEVMODEW* in);

// Public fields -> UI fields, then the model rules.
void ModelDMtoUICB(_MCB* mcb, _CDEVMODE* dm);
// UI fields -> public fields; the result of the model rules.
INT ModelUICBtoDM(_MCB* mcb, _CDEVMODE* dm);

// Bring one UI field in line with its public field; each returns the new UI value.
INT ModelSyncOrientation(_MCB* mcb, _CDEVMODE* dm);
INT ModelSyncPaperSize(_MCB* mcb, _CDEVMODE* dm);
INT ModelSyncPaperSource(_MCB* mcb, _CDEVMODE* dm);
INT ModelSyncCopies(_MCB* mcb, _CDEVMODE* dm);
INT ModelSyncDuplex(_MCB* mcb, _CDEVMODE* dm);

// The rules that run after every step: the family's own rules, then the model record's dependency
// program when it has one (with `in` as buffer B and the mode as the extra value).
INT ModelRunDevmodeDeps(const _MCB* mcb, _CDEVMODE* dm, void* in, INT mode);
// The family-A rules that always run (finishing, booklet papers, watermark pass-through); 3.
INT JobFinishingDependencies(const _MCB* mcb, _CDEVMODE* dm, void* in);
// The document part of the watermark add-on in dm, NULL when the block has none.
void* GetWatermarkAddOnDocSticky(_CDEVMODE* dm, const _MCB* mcb);

// Defaults of the model: the default DEVMODE's dmOrientation, dmDefaultSource and dmColor; the
// first words of DuplexDeps and Collate; the TrueType word of the model record; resolution 0.
INT ModelGetDefaultOrientation(const _MCB* mcb);
INT ModelGetDefaultSource(const _MCB* mcb);
INT ModelGetDefaultColour(const _MCB* mcb);
INT ModelGetDefaultDuplex(const _MCB* mcb);
INT ModelGetDefaultCollate(const _MCB* mcb);
INT ModelGetDefaultTTOption(const _MCB* mcb);
INT ModelGetDefaultResolution(const _MCB* mcb);
// Capabilities for an image: duplex needs the duplex unit; collation is always there.
INT ModelHasDuplex(const _MCB* mcb, _CDEVMODE* dm);
INT ModelHasCollator(const _MCB* mcb, _CDEVMODE* dm);
// The device's copy limit (the first MaxCopiesDeps entry whose condition holds, else 1), and that
// limit held to the BinCopiesMap limit of the image's paper source.
INT ModelGetMaxDeviceCopies(const _MCB* mcb, _CDEVMODE* dm);
INT ModelGetMaxCopies(const _MCB* mcb, _CDEVMODE* dm);
