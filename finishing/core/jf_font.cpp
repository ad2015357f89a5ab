// Record 11: the 56-byte header of a font from its face's metrics and its transform, the family
// name and the substituted characters. A realisation with an iUniq is written once per document;
// one without is written at every use.
#include <cstring>

#include "finishing/core/jf_font.h"
#include "finishing/core/jf_journal.h"
#include "finishing/core/jf_writer.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"

namespace velq::finishing {
namespace {

// Gives a font the journal position of its record 11 as id, reusing the position kept in
// st->Tables when the realisation is already known. WriteFontRecord is the way in and Write does
// the work. Write first gathers what the record needs (face keys, record 31, substituted
// characters) and builds it in local buffers, and only then starts record 11, because the embedded
// face is a record of its own and must not land inside this one. The id enters the table after the
// last byte is written, so a failed write leaves no entry to be found later.
constexpr WORD kStyleBits = 0x7F;  // fsSelection italic to regular
constexpr BYTE kPrecisionTrueType = 4, kPrecisionBitmap = 8, kClipRightHanded = 0x10, kQuality = 2;

// The font's transform as six floats, identity when it has none or it cannot be read.
FLOATOBJ_XFORM FontTransform(FONTOBJ* pfo) {
  FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  // Read into a separate variable, so that a failed call cannot leave the identity half
  // overwritten.
  FLOATOBJ_XFORM read{};
  if (pxo != nullptr && XFORMOBJ_iGetFloatObjXform(pxo, &read) != DDI_ERROR) m = read;
  return m;
}

// Stores the bit pattern of the float, not a converted number: 1.0 goes out as 0x3F800000.
void PutFloat(BYTE* p, FLOAT f) {
  DWORD v;
  std::memcpy(&v, &f, sizeof v);
  PutLe32(p, v);
}

DWORD Write(PDEVHEADER* pdev, JobFinishState* st, FONTOBJ* pfo, POINTL extent, DWORD* fontId) {
  if (pfo->iUniq != 0) {
    if (const JfHashItem* hit = HashFind(&st->Tables, pfo->iUniq, JF_HASH_FONT)) {
      *fontId = hit->dwValue;
      return 0;
    }
  }
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (ifi == nullptr) return 0;  // no header to fill: the text goes with font id 0
  JfFaceKeys keys;
  DWORD error = ReadFaceKeys(ifi, &keys);
  if (error != 0) return error;
  DWORD embedded = 0;
  error = WriteTrueTypeFontRecord(pdev, st, pfo, keys, &embedded);
  if (error != 0) return error;

  const bool simBold = (pfo->flFontType & FO_SIM_BOLD) != 0;
  // Simulated bold adds 300 and ends at 1000: 400 becomes 700, 600 becomes 900, and 700 or more
  // becomes 1000.
  const WORD weight = !simBold ? keys.weight : keys.weight >= 700 ? WORD{1000} : static_cast<WORD>(keys.weight + 300);
  WORD style = keys.selection & kStyleBits;
  if ((pfo->flFontType & FO_SIM_ITALIC) != 0) style |= FM_SEL_ITALIC;
  const bool device = (pfo->flFontType & FO_TYPE_DEVICE) != 0;
  WORD subst[kMaxSubstChars];
  BYTE substCount = 0;
  if (device) {
    // The model is asked with the simulated weight and slant, the same values the header carries,
    // not with those of the face.
    error = GetSubstChars(pdev, st, keys, weight, (style & FM_SEL_ITALIC) != 0, subst, &substCount);
    if (error != 0) return error;
  }

  BYTE head[kFontHeaderSize] = {};
  PutLe32(head + 4, embedded);
  PutLe16(head + 8, static_cast<WORD>(ifi->fwdUnitsPerEm));
  PutLe16(head + 10, static_cast<WORD>(ifi->fwdAveCharWidth));
  const FLOATOBJ_XFORM m = FontTransform(pfo);
  const FLOAT fields[6] = {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
  // The six floats fill bytes 12 to 35, directly before the extent at 36.
  for (int i = 0; i < 6; ++i) PutFloat(head + 12 + 4 * i, fields[i]);
  PutLe32(head + 36, static_cast<DWORD>(extent.x));
  PutLe32(head + 40, static_cast<DWORD>(extent.y));
  PutLe16(head + 44, weight);
  PutLe16(head + 46, style);
  head[48] = keys.charSet;
  head[49] = (ifi->flInfo & FM_INFO_TECH_TRUETYPE) != 0 ? kPrecisionTrueType
             : (ifi->flInfo & FM_INFO_TECH_BITMAP) != 0 ? kPrecisionBitmap
                                                          : BYTE{0};
  head[50] = (ifi->flInfo & FM_INFO_RIGHT_HANDED) != 0 ? kClipRightHanded : BYTE{0};
  head[51] = kQuality;
  head[52] = keys.pitchAndFamily;
  // The cast loses nothing, since ReadFaceKeys stops counting at 255 characters.
  head[53] = static_cast<BYTE>(keys.familyLength);
  head[54] = device ? 1 : 0;
  head[55] = substCount;

  BYTE tail[2 * (kMaxFaceNameChars + kMaxSubstChars)];
  size_t n = 0;
  for (DWORD i = 0; i < keys.familyLength; ++i, n += 2) PutLe16(tail + n, FamilyChar(keys, i));
  for (DWORD i = 0; i < substCount; ++i, n += 2) PutLe16(tail + n, subst[i]);

  error = StartJournalRecord(pdev, st, kRecFont);
  if (error != 0) return error;
  // Known only now, because starting the record may open a page first. The id is the position of
  // the type byte just written: with the journal at 1001 the id is 1000.
  const DWORD id = st->dwJournalPos - 1;
  PutLe32(head, id);
  error = JfWriteBytes(pdev, st, head, sizeof head);
  if (error == 0) error = JfWriteBytes(pdev, st, tail, static_cast<DWORD>(n));
  if (error != 0) return error;
  // Without an iUniq the id serves as its own key, in a separate table that the search at the top
  // of this function does not consult.
  const BOOL kept = pfo->iUniq != 0 ? HashInsert(&st->Tables, pfo->iUniq, id, JF_HASH_FONT)
                                    : HashInsert(&st->Tables, id, id, JF_HASH_FONT_NOID);
  if (!kept) return ERROR_NOT_ENOUGH_MEMORY;
  *fontId = id;
  return 0;
}

}  // namespace

DWORD WriteFontRecord(PDEVHEADER* pdev, JobFinishState* st, FONTOBJ* pfo, POINTL extent, DWORD* fontId) {
  *fontId = 0;
  DWORD error = pfo != nullptr ? Write(pdev, st, pfo, extent, fontId) : ERROR_INVALID_PARAMETER;
  if (error != 0) {
    *fontId = 0;
    SetJournalError(st, error);
  }
  return error;
}

}  // namespace velq::finishing
