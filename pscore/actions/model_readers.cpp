// The core's model readers.
#include "pscore/actions/model_readers.h"

#include <algorithm>
#include <cstdint>

#include "model/modeldata.h"
#include "pscore/actions/evaluator.h"

namespace velq::pscore {
namespace {

namespace setting = velq::model::setting;

// Answers the core's questions about a job by combining static model tables with values stored in
// the job's settings image. A typical reader fetches the PostScript record or a model data field,
// resolves a reference against the image, checks the result and falls back to a default when
// something is absent. The readers keep nothing between calls, so they need no fixed order. A
// reference of 0 means that the model has none, and RefValue turns it into 0.
INT RefValue(const CoreSettings& s, VALUEREF ref) { return ref != 0 ? ResolveValueRef(s.mcb, s.image, ref) : 0; }

template <typename T>
T TableField(const _MCB* mcb, INT index) {
  // T must be the exact type stored at that index, since nothing checks the cast; a missing field
  // gives zero or a null pointer.
  const auto* field = static_cast<const T*>(CoreModelTable(mcb, index));
  return field != nullptr ? *field : T{};
}

}  // namespace

INT GetCopyLimit(const CoreSettings& s) {
  INT limit = 1;
  for (const COPYLIMIT* c = TableField<const COPYLIMIT*>(s.mcb, 35); c != nullptr && c->iLimit != MAP_END; ++c) {
    // The first condition that holds wins, so the order of the table matters. An entry with a null
    // lpDep evaluates to 1 and therefore ends the search. The conditions see the job image as
    // buffer A and no buffer B.
    if (pdlEvaluateDependencies(s.mcb, c->lpDep, s.image, nullptr, 0) != 0) {
      limit = c->iLimit;
      break;
    }
  }
  INT source = s.image->dm.dmDefaultSource;
  const VALUEMAPENTRY* trays = TableField<const VALUEMAPENTRY*>(s.mcb, 24);
  for (const VALUEMAPENTRY* e = trays; e != nullptr && e->iDevmodeValue != MAP_END; ++e) {
    if (e->iDevmodeValue == source) {
      // The paper source can only lower the limit: 99 with a tray limit of 50 gives 50, while 1
      // stays 1.
      limit = std::min(limit, e->iUIValue);
      break;
    }
  }
  return limit;
}

INT GetPrinterMemory(const CoreSettings& s) {
  // The index is the value after GetSetting has applied the setting's own map, not the raw stored
  // one.
  INT value = GetSetting(s, setting::iPrinterMemory);
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  const VALUETABLE* table = p != nullptr ? p->lpPrinterMemoryTable : nullptr;
  if (table == nullptr || table->lpValues == nullptr || table->iCount <= 0) return value;
  return static_cast<INT>(table->lpValues[value >= 0 && value < table->iCount ? value : 0]);
}

INT GetFlateLevel(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  INT level = p != nullptr ? RefValue(s, p->vrFlateCompressionLevel) : 0;
  // Level 0, which zlib takes as no compression, also becomes -1, so a model without a reference
  // gets the default level.
  return level >= 1 && level <= 9 ? level : -1;
}

INT GetBinaryTokens(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  return p != nullptr ? RefValue(s, p->vrTokenisedPS) : 0;
}

void GetJpegParameters(const CoreSettings& s, JPEGMETHOD* params) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  if (p == nullptr || p->lpJPEGCompressionMethod == nullptr) return;
  INT index = RefValue(s, p->vrJPEGCompression);
  if (index < 0 || index >= p->iJPEGCompressionCount) return;
  *params = p->lpJPEGCompressionMethod[index];
  // Resolved in the caller's copy, so the model's table stays unchanged. fIsRef remains set, so a
  // second pass would wrongly take the resolved value for a reference.
  for (JPEGPARAM* v : {&params->quality, &params->fastDct, &params->smoothing}) {
    if (v->fIsRef != 0) v->iValue = ResolveValueRef(s.mcb, s.image, v->iValue);
  }
}

INT GetBitmapCompression(const CoreSettings& s, INT bitsPerPixel, INT bytesPerRow, INT rows) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  if (p == nullptr) return 0;
  INT index = RefValue(s, p->vrBitmapCompression);
  // Without a list the resolved value is itself the method, not an index.
  if (p->lpBitmapCompressionList == nullptr || p->iBitmapCompressionCount == 0) return index;
  INT fallback = GetSetting(s, setting::fCompressBitmaps) == 0 ? COMPRESS_NONE : COMPRESS_RUNLENGTH;
  if (index < 0 || index >= p->iBitmapCompressionCount) return fallback;
  const COMPRESSIONLIST& list = p->lpBitmapCompressionList[index];
  const COMPRESSIONRECORD* record = nullptr;
  const COMPRESSIONRECORD* any = nullptr;
  // An exact depth match ends the search; a record with depth 0 serves any depth and is used only
  // when no exact one exists. If several have depth 0, the last one counts.
  for (INT i = 0; i < list.iCount && list.lpRecords != nullptr; ++i) {
    const COMPRESSIONRECORD& r = list.lpRecords[i];
    if (r.iBitsPerPixel == bitsPerPixel) {
      record = &r;
      break;
    }
    if (r.iBitsPerPixel == 0) any = &r;
  }
  if (record == nullptr) record = any;
  if (record == nullptr) return fallback;
  // Widened before multiplying, because 70000 bytes by 40000 rows is 2800000000, too much for an
  // INT.
  int64_t area = static_cast<int64_t>(bytesPerRow) * rows;
  // The area is tested before the width. With thresholds of 10000 and 100, 50 bytes by 100 rows
  // (5000) takes choice 1, 50 by 400 (20000) takes choice 2 and 200 by 400 takes choice 0.
  const COMPRESSIONCHOICE& choice = area < record->iAreaThreshold    ? record->aChoices[1]
                                    : bytesPerRow < record->iWidthThreshold ? record->aChoices[2]
                                                                            : record->aChoices[0];
  if (choice.fIsRef == 0) return choice.iValue;
  INT v = ResolveValueRef(s.mcb, s.image, choice.iValue);
  // Here the resolved value is an index into the choice's table; one outside the table is returned
  // as the method itself.
  if (choice.lpTable != nullptr && v >= 0 && v < choice.iCount) return choice.lpTable[v];
  return v;
}

DWORD GetGreyWeights(const CoreSettings& s) {
  // Red sits in the lowest byte, and the three weights add up to 256.
  constexpr DWORD kDefault = 0x1C974D;  // red 77, green 151, blue 28
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  if (p == nullptr) return kDefault;
  if (p->lpGreyWeightTable != nullptr && p->iGreyWeightCount > 0) {
    // The field has two meanings: with a table its low 16 bits are a reference that yields the
    // index, without one it holds the packed weights themselves.
    INT index = ResolveValueRef(s.mcb, s.image, p->iGreyWeights & 0xFFFF);
    return p->lpGreyWeightTable[index >= 0 && index < p->iGreyWeightCount ? index : 0];
  }
  return p->iGreyWeights != 0 ? static_cast<DWORD>(p->iGreyWeights) : kDefault;
}

const CHAR* GetJobEndText(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  return p != nullptr ? p->lpPdlPStoJCL : nullptr;
}

INT GetLanguageLevel(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  return p != nullptr ? p->iLanguageLevel : 0;
}

void GetDefaultScreen(const CoreSettings& s, INT* frequency, INT* angle) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  *frequency = p != nullptr ? p->iDefaultScreenFrequency : 0;
  *angle = p != nullptr ? p->iDefaultScreenAngle : 0;
}

BOOL HasLogicalPageLists(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  // One list is enough, so the list for the other event may still be null; RunModelEvent then does
  // nothing.
  return p != nullptr && (p->lpActStartLogicalPage != nullptr || p->lpActEndLogicalPage != nullptr);
}

BOOL StartsJobAtStartDoc(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  return p != nullptr && (p->dwFlags & PSL2_FLAG_JOBSTART_AT_STARTDOC) != 0;
}

const ACTIONENTRY* GetFontList(const _MCB* mcb, INT n) {
  const FONTINFO* info = TableField<const FONTINFO*>(mcb, 56);
  if (info == nullptr || n < 0 || n >= 7) return nullptr;
  return info->lpLists[n];
}

FontThresholds GetFontThresholds(const CoreSettings& s, INT deviceResolution) {
  // These defaults stand when there is no record; the last one is 625.
  FontThresholds t{12, 72, 0, 10000 / 16};
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  if (p == nullptr) return t;
  // A size by its unit selector: 1 gives value x 72 / 100, 2 value x 72 / resolution, else points.
  auto toPoints = [&](INT value, INT unit) {
    if (unit == 1) return static_cast<INT>(static_cast<int64_t>(value) * 72 / 100);
    // At 600 dots per inch a value of 150 becomes 18 points. A resolution of 0 or less skips the
    // division and leaves the value as points.
    if (unit == 2 && deviceResolution > 0) return static_cast<INT>(static_cast<int64_t>(value) * 72 / deviceResolution);
    return value;
  };
  if (p->vrType1Threshold != 0) {
    t.lowerLimit = toPoints(RefValue(s, p->vrType1Threshold), RefValue(s, p->vrType1ThresholdMode));
  }
  // The unit is a plain field here, whereas the lower limit's unit is a reference into the image.
  if (p->vrFontUpperLimit != 0) t.upperLimit = toPoints(RefValue(s, p->vrFontUpperLimit), p->iFontUpperUnit);
  t.format2Switch = RefValue(s, p->vrFontFormatSwitch);
  INT em = p->vrFontBudget != 0 ? RefValue(s, p->vrFontBudget) : p->iFontBudgetDefault;
  if (p->lpFontBudgetTable != nullptr) {
    // An index outside the table gives 0, which the next step turns into 10000.
    em = em >= 0 && em < p->iFontBudgetTableSize ? p->lpFontBudgetTable[em] : 0;
  }
  if (em == 0) em = 10000;
  // 8000 gives 500 and 10000 gives 625; values below 16, negative ones included, are raised to 1.
  t.emLimit = std::max(1, em / 16);
  return t;
}

BOOL GetAscii85Text(const CoreSettings& s) {
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  // Without a reference the left side is 0, so a nonzero iAscii85Compare then gives TRUE.
  return p != nullptr && RefValue(s, p->vrAscii85Text) != p->iAscii85Compare;
}

BOOL AskPassThrough(const CoreSettings& s, INT* state) {
  *state = GetSetting(s, setting::fPassThrough) != 0 ? 1 : -1;
  return *state == 1;
}

BOOL AskMonochrome(const CoreSettings& s, INT* state) {
  *state = GetSetting(s, setting::fAllColoursToBlack) != 0 ? 1 : -1;
  return *state == 1;
}

void GetNupLayout(const CoreSettings& s, BOOL nupByModel, INT* columns, INT* rows) {
  INT n = nupByModel ? 1 : GetSetting(s, setting::iMultiImage);
  // -1 and any other count below one (a stored value without a map) print one page per sheet.
  if (n < 1) n = 1;
  INT c = 0;
  const PSL2DATA* p = CorePSL2Data(s.mcb);
  // The table holds pairs of page count and columns, ended by a count of 0 or less. A match
  // without a positive column count is passed over, which leaves the choice to the rules below.
  for (const INT* e = p != nullptr ? p->lpMultipleImagesTable : nullptr; e != nullptr && e[0] > 0; e += 2) {
    if (e[0] == n && e[1] > 0) {
      c = e[1];
      break;
    }
  }
  // The order of the tests matters, as each relies on those before it. Square counts give square
  // grids: 9 gives 3 by 3, 16 gives 4 by 4, 25 gives 5 by 5. A count of 2 gives one column of two
  // rows, and 6 gives two columns of three.
  if (c == 0) {
    if (n == 1) {
      c = 1;
    } else if (n == 2) {
      c = 1;
    } else if (n <= 8) {
      c = 2;
    } else if (n >= 64) {
      c = 8;
    } else if (n > 48) {
      c = 7;
    } else if (n > 35) {
      c = 6;
    } else if (n > 24) {
      c = 5;
    } else if (n < 16) {
      c = 3;
    } else {
      c = 4;
    }
  }
  *columns = c;
  *rows = std::max(1, n / c);
}

const WCHAR* SpoolPlugInName(const CoreSettings& s) {
  INT count = TableField<INT>(s.mcb, 9);
  const MODULEENTRY* modules = TableField<const MODULEENTRY*>(s.mcb, 10);
  // Row 14 exists only when the table has at least 15 rows.
  if (modules == nullptr || count <= 14) return nullptr;
  const WCHAR* name = modules[14].pszFileName;
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

BOOL FramingRequested(const CoreSettings& s) {
  if (SpoolPlugInName(s) == nullptr) return FALSE;
  // The framing condition is a model data word (index 66); every model leaves it 0, which
  // means no condition. A word that is set cannot name a program in this layout.
  return TableField<INT>(s.mcb, 66) == 0;
}

}  // namespace velq::pscore
