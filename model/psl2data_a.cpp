// Family-A `PSL2Data` and the tables it points to. Where the model's values are not fixed
// elsewhere they are chosen here, and each choice is written down beside its table.
#include <cstddef>

#include "model/actionlists_a.h"
#include "model/programs_a.h"
#include "model/psl2data.h"

namespace {

using velq::model::cond::Ref;
using velq::model::kLayout;

// ---- MapUItoValues: stored UI value -> device value ----------------------------------------------

constexpr DWORD kResolutionValues[] = {600, 300};
// N-up pages per sheet, one per entry of the N-up list (1, 2, 4, 6, 8, 9 and 16-up).
constexpr DWORD kMultiImageValues[] = {1, 2, 4, 6, 8, 9, 16};
// Chosen: bits per pixel by the iBPP index (default 3: 8 bits).
constexpr DWORD kBppValues[] = {1, 2, 4, 8};
// Chosen: colour mode by the iColour UI value (the colour map's UI values are 1 and 2; 0 is
// taken as monochrome): 1 monochrome, 2 colour.
constexpr DWORD kColourValues[] = {1, 1, 2};
constexpr DWORD kColourAtDriverValues[] = {1, 0};
constexpr DWORD kOutputDestinationValues[] = {0, 2};
constexpr DWORD kRotationValues[] = {0, 90, 180, 270};
constexpr DWORD kOutputProtocolValues[] = {0, 1, 2, 3};

#define VELQ_MAP(id, values) {id, values, static_cast<INT>(sizeof(values) / sizeof(values[0]))}
const UIVALUEMAP MapUItoValues[] = {
    VELQ_MAP(1015, kResolutionValues),      VELQ_MAP(1023, kMultiImageValues),
    VELQ_MAP(1112, kBppValues),             VELQ_MAP(1007, kColourValues),
    VELQ_MAP(1119, kColourAtDriverValues),  VELQ_MAP(1036, kOutputDestinationValues),
    VELQ_MAP(1021, kRotationValues),        VELQ_MAP(1111, kOutputProtocolValues),
    {UIVALUEMAP_END, nullptr, 0},
};
#undef VELQ_MAP

// ---- PrinterMemoryTable -------------------------------------------------------------------------

// Chosen: printer memory in bytes by iPrinterMemory, in steps of one megabyte from 0 to 128 MB
// (entry 0 is 0; the default 16 gives 16 MB).
constexpr size_t kMemorySteps = 129;
constexpr auto BuildMemoryTable() {
  struct T {
    DWORD v[kMemorySteps];
  } t{};
  for (size_t i = 0; i < kMemorySteps; ++i) t.v[i] = static_cast<DWORD>(i * 1024u * 1024u);
  return t;
}
constexpr auto kMemoryValues = BuildMemoryTable();
const VALUETABLE PrinterMemoryTable = {static_cast<INT>(kMemorySteps), kMemoryValues.v};

// ---- MultipleImagesTable: {pages per sheet, columns} --------------------------------------------

// Chosen: portrait-sheet grids with no more columns than rows.
constexpr INT MultipleImagesTable[] = {1, 1, 2, 1, 4, 2, 6, 2, 8, 2, 9, 3, 16, 4, -1, -1};

// ---- TTFontTable --------------------------------------------------------------------------------

// No face is kept from Type 42.
const FACENAMELIST TTFontTable = {0, nullptr};

// ---- BitmapCompressionList, indexed by iBitmapCompression ---------------------------------------

// Chosen: 0 no compression; 1 (default) Flate; 2 LZW; 3 JPEG (DCT) for grey and colour images,
// Flate for 1-bit images. Every image below 64 bytes is sent uncompressed (the second choice).
#define VELQ_CHOICE(method) {0, method, 0, nullptr}
#define VELQ_RECORD(bpp, method)   {bpp, 64, 0, {VELQ_CHOICE(method), VELQ_CHOICE(COMPRESS_NONE), VELQ_CHOICE(method)}}
const COMPRESSIONRECORD kNoCompression[] = {VELQ_RECORD(0, COMPRESS_NONE)};
const COMPRESSIONRECORD kFlate[] = {VELQ_RECORD(0, COMPRESS_FLATE)};
const COMPRESSIONRECORD kLzw[] = {VELQ_RECORD(0, COMPRESS_LZW)};
const COMPRESSIONRECORD kJpeg[] = {VELQ_RECORD(1, COMPRESS_FLATE), VELQ_RECORD(0, COMPRESS_DCT)};
#undef VELQ_RECORD
#undef VELQ_CHOICE
const COMPRESSIONLIST BitmapCompressionList[4] = {
    {1, kNoCompression}, {1, kFlate}, {1, kLzw}, {2, kJpeg},
};

// ---- JPEGCompressionMethod, indexed by iJPEGCompression -----------------------------------------

// Chosen: 0 (default) the user's own JPEGQuality, JPEGSpeed and JPEGSmoothing fields; 1-4 fixed
// quality steps from best to smallest.
const JPEGMETHOD JPEGCompressionMethod[5] = {
    {{1, Ref(kLayout, "JPEGQuality")}, {1, Ref(kLayout, "JPEGSpeed")}, {1, Ref(kLayout, "JPEGSmoothing")}},
    {{0, 95}, {0, 0}, {0, 0}},
    {{0, 80}, {0, 1}, {0, 10}},
    {{0, 60}, {0, 1}, {0, 20}},
    {{0, 40}, {0, 1}, {0, 30}},
};

constexpr PSL2DATA BuildPSL2Data() {
  PSL2DATA p{};
  p.iVersion = 1028;
  p.iSize = sizeof(PSL2DATA);
  p.lpMapUItoValues = MapUItoValues;
  p.lpPrinterMemoryTable = &PrinterMemoryTable;
  p.lpPdlReset = ActPdlEmpty;
  p.lpPdlJCLStart = ActPdlEmpty;
  p.lpPdlJCLtoPS = ActPdlEmpty;
  p.lpPdlPStoJCL = "";  // no job-end text
  p.lpActJCLProlog = ActJCLProlog;
  p.lpActPrologPPD = ActPrologPPD;
  p.lpActStartDocPPD = ActStartDocPPD;
  p.lpActEndDocPPD = ActEndDocPPD;
  p.lpActAbortDocPPD = ActAbortDocPPD;
  p.lpActStartPagePPD = ActStartPagePPD;
  p.lpActEndPagePPD = ActEndPagePPD;
  p.iReserved15 = 1;
  p.lpMultipleImagesTable = MultipleImagesTable;
  p.iReserved17 = 5011;
  p.iReserved18 = 5012;
  p.iReserved19 = 5013;
  p.iDefaultScreenAngle = 45;
  p.iDefaultScreenFrequency = 106;
  p.iLanguageLevel = 8211;
  p.dwFlags = 3080;
  p.lpTTFontTable = &TTFontTable;
  p.lpActStartLogicalPage = ActStartLogicalPage;
  p.lpActEndLogicalPage = ActEndLogicalPage;
  p.vrType1ThresholdMode = Ref(kLayout, "iType1ThresholdMode");
  p.vrType1Threshold = Ref(kLayout, "iType1Threshold");
  p.vrAscii85Text = Ref(kLayout, "iAscii85Text");
  p.vrBitmapCompression = Ref(kLayout, "iBitmapCompression");
  p.iBitmapCompressionCount = 4;
  p.lpBitmapCompressionList = BitmapCompressionList;
  p.vrJPEGCompression = Ref(kLayout, "iJPEGCompression");
  p.iJPEGCompressionCount = 5;
  p.lpJPEGCompressionMethod = JPEGCompressionMethod;
  p.vrFlateCompressionLevel = Ref(kLayout, "iFlateCompressionLevel");
  p.vrTokenisedPS = Ref(kLayout, "iTokenisedPS");
  return p;
}

}  // namespace

extern const PSL2DATA PSL2Data;
constexpr PSL2DATA PSL2Data = BuildPSL2Data();

// Chosen: a 12 x 12 round-dot cell, thresholds ranked by the dot's spot function (growing from
// the centre), spread over 1 to 255.
const BYTE XliHalftoneThresholds[144] = {
    250, 235, 214, 186, 150, 115, 116, 152, 193, 216, 237, 251,
    239, 228, 200, 164, 118,  93,  95, 120, 172, 202, 230, 241,
    218, 203, 179, 108,  79,  58,  60,  81, 122, 180, 205, 221,
    188, 166, 109,  72,  44,  29,  31,  45,  74, 111, 168, 189,
    154, 124,  83,  47,  22,   8,  10,  24,  51,  84, 125, 157,
    127,  97,  61,  33,  12,   1,   3,  13,  37,  63,  99, 143,
    129, 100,  65,  35,  15,   5,   6,  17,  38,  67, 102, 145,
    156, 131,  86,  49,  26,  19,  21,  28,  53,  88, 132, 159,
    195, 173, 134,  76,  54,  40,  42,  56,  77, 136, 175, 196,
    219, 207, 182, 113,  90,  68,  70,  92, 138, 184, 209, 223,
    243, 232, 211, 170, 140, 104, 106, 141, 177, 212, 234, 244,
    253, 246, 225, 191, 161, 147, 148, 163, 198, 227, 248, 255,
};

const void* GetPSL2Word(const PSL2DATA* psl2, INT n) {
#define W(field) offsetof(PSL2DATA, field)
  static constexpr size_t kWords[] = {
      W(iVersion), W(iSize), W(lpMapUItoValues), W(lpPrinterMemoryTable), W(lpPdlReset), W(lpPdlJCLStart),
      W(lpPdlJCLtoPS), W(lpPdlPStoJCL), W(lpActJCLProlog), W(lpActPrologPPD), W(lpActStartDocPPD),
      W(lpActEndDocPPD), W(lpActAbortDocPPD), W(lpActStartPagePPD), W(lpActEndPagePPD), W(iReserved15),
      W(lpMultipleImagesTable), W(iReserved17), W(iReserved18), W(iReserved19), W(iDefaultScreenAngle),
      W(iDefaultScreenFrequency), W(iLanguageLevel), W(dwFlags), W(lpTTFontTable), W(lpActBeforeJobStart),
      W(lpActAfterDocEnd), W(lpActStartLogicalPage), W(lpActEndLogicalPage), W(vrType1ThresholdMode),
      W(vrType1Threshold), W(vrFontFormatSwitch), W(vrAscii85Text), W(iAscii85Compare), W(iFontUpperUnit),
      W(vrFontUpperLimit), W(vrFontBudget), W(iFontBudgetDefault), W(iFontBudgetTableSize), W(lpFontBudgetTable),
      W(vrBitmapCompression), W(iBitmapCompressionCount), W(lpBitmapCompressionList), W(vrJPEGCompression),
      W(iJPEGCompressionCount), W(lpJPEGCompressionMethod), W(vrFlateCompressionLevel), W(vrTokenisedPS),
      W(iGreyWeights), W(lpGreyWeightTable), W(lpFontText),
  };
#undef W
  static_assert(sizeof(kWords) / sizeof(kWords[0]) == PSL2_WORD_COUNT, "one offset per word");
  if (psl2 == nullptr || n < 0 || n >= PSL2_WORD_COUNT) return nullptr;
  return reinterpret_cast<const BYTE*>(psl2) + kWords[n];
}
