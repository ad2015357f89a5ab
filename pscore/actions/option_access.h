// Option access of the core: settings read by setting id from the job copy of the settings image,
// mapped from stored UI values to device values where the model's PostScript record says so, and
// the raw setters the escapes and the document control use.
//
// Every part base comes from the control block (iOffsetPS, iOffsetSS), never from the image's own
// layout fields, which arrive with outside input. A stored value outside its value table gives the
// table's first entry. Whether a setting has a value map is worked out once per model record and
// kept; model records are static data that live as long as the process.
//
// Both rendering cores compile this in (velq_optionaccess): each keeps its own copy and cache.
#pragma once

#include "model/mcb.h"
#include "model/setting_ids.h"
#include "platform/base/types.h"

namespace velq::pscore {

// The settings image a core reads (the PDEV's job copy: iCompleteDevmodeSize bytes of the block)
// with the model control block that lays it out.
struct CoreSettings {
  const _MCB* mcb;
  _CDEVMODE* image;
};

// The 32-bit value a VALUEREF names in an image: part 1 from the block's iOffsetPS, part 3 from
// its iOffsetSS, otherwise from the image's start. A place whose four bytes do not lie inside the
// block's iCompleteDevmodeSize bytes reads 0.
INT ResolveValueRef(const _MCB* mcb, const _CDEVMODE* image, VALUEREF ref);

// The stored value of a setting (a 16-bit field is read as 16 bits, sign-extended). A setting id
// the model does not know reads the first word of its part.
INT GetRawSetting(const CoreSettings& s, INT settingId);
// The mapped value: the stored value through the model's value map for the id, if it has one.
INT GetSetting(const CoreSettings& s, INT settingId);

// The raw setters: 1005 iCopies, 2052 fUsePrinterFonts, 3101-3104 the soft-font settings, 3204 fOverlayAsForm
// and the job counters 3107-3115 (hPrinter among them). FALSE for any other id.
BOOL SetSetting(const CoreSettings& s, INT settingId, INT value);
// 3105 szFontName: the text, cut to the field and always terminated.
BOOL SetFontName(const CoreSettings& s, const char* name);
// The field of 2006 DevHTInfo, 1031 the colour adjustment and 3106 iJobFinishType; NULL for other ids.
BYTE* GetSettingAddress(const CoreSettings& s, INT settingId);

// The model's PostScript record and a model data field, through the control block.
const PSL2DATA* CorePSL2Data(const _MCB* mcb);
const void* CoreModelTable(const _MCB* mcb, INT index);

}  // namespace velq::pscore
