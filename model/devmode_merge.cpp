// ModelMergeEnvironment: a DEVMODE from outside (an application's, the spooler's) merged into a
// job's `_CDEVMODE`. The input is dmSize + dmDriverExtra bytes long and nothing past that is read:
// its field mask is trimmed to the fields its public part holds, its private part is taken over
// only when the declared size holds this driver's whole document part, and every value read goes
// through a complete image built from it, never through the input itself.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "model/devmode_lifecycle.h"
#include "model/devmode_ownership.h"
#include "model/devmode_validate.h"
#include "model/papersize.h"

namespace {

// The old layout: a 100-byte public part, and 120 more bytes of driver data before the document
// part, which keeps its offsets.
constexpr WORD kOldSpecVersion = 0x30A;
constexpr WORD kOldPublicSize = 100;
constexpr INT kOldExtraGrowth = 120;
constexpr DWORD kOldFieldMask = 0x7F1F;
// An input whose public part ends before its field mask has no fields.
constexpr size_t kFieldsEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The public fields by their DM_ bit and the offset where each ends.
struct FieldEnd {
  DWORD bit;
  size_t end;
};
#define VELQ_END(member) (offsetof(DEVMODEW, member) + sizeof(DEVMODEW::member))
constexpr FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, VELQ_END(dmOrientation)},
    {DM_PAPERSIZE, VELQ_END(dmPaperSize)},
    {DM_PAPERLENGTH, VELQ_END(dmPaperLength)},
    {DM_PAPERWIDTH, VELQ_END(dmPaperWidth)},
    {DM_SCALE, VELQ_END(dmScale)},
    {DM_POSITION, VELQ_END(dmPosition)},
    {DM_NUP, VELQ_END(dmNup)},
    {DM_DISPLAYORIENTATION, VELQ_END(dmDisplayOrientation)},
    {DM_COPIES, VELQ_END(dmCopies)},
    {DM_DEFAULTSOURCE, VELQ_END(dmDefaultSource)},
    {DM_PRINTQUALITY, VELQ_END(dmPrintQuality)},
    {DM_COLOR, VELQ_END(dmColor)},
    {DM_DUPLEX, VELQ_END(dmDuplex)},
    {DM_YRESOLUTION, VELQ_END(dmYResolution)},
    {DM_TTOPTION, VELQ_END(dmTTOption)},
    {DM_COLLATE, VELQ_END(dmCollate)},
    {DM_FORMNAME, VELQ_END(dmFormName)},
    {DM_LOGPIXELS, VELQ_END(dmLogPixels)},
    {DM_BITSPERPEL, VELQ_END(dmBitsPerPel)},
    {DM_PELSWIDTH, VELQ_END(dmPelsWidth)},
    {DM_PELSHEIGHT, VELQ_END(dmPelsHeight)},
    {DM_DISPLAYFLAGS, VELQ_END(dmDisplayFlags)},
    {DM_DISPLAYFREQUENCY, VELQ_END(dmDisplayFrequency)},
    {DM_ICMMETHOD, VELQ_END(dmICMMethod)},
    {DM_ICMINTENT, VELQ_END(dmICMIntent)},
    {DM_MEDIATYPE, VELQ_END(dmMediaType)},
    {DM_DITHERTYPE, VELQ_END(dmDitherType)},
    {DM_PANNINGWIDTH, VELQ_END(dmPanningWidth)},
    {DM_PANNINGHEIGHT, VELQ_END(dmPanningHeight)},
};
#undef VELQ_END

// The bits of `mask` whose fields lie inside a public part of `publicSize` bytes.
DWORD TrimFieldMask(DWORD mask, size_t publicSize) {
  DWORD trimmed = 0;
  for (const FieldEnd& f : kFieldEnds)
    if ((mask & f.bit) && f.end <= publicSize) trimmed |= f.bit;
  return trimmed;
}

// Takes the input's private part into `out` when it is this driver's; returns the request mask as
// that leaves it.
DWORD TakePrivatePart(const _MCB* mcb, _CDEVMODE* out, const DEVMODEW* in, size_t inSize, DWORD request) {
  const _CDEVMODE* def = mcb->lpDefaultDM;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
  if (!IsOwnDevmode(mcb, in, inSize)) return request;
  BYTE* target = reinterpret_cast<BYTE*>(out);
  if (in->dmSpecVersion == def->dm.dmSpecVersion && in->dmSize == def->dm.dmSize &&
      in->dmDriverExtra == def->dm.dmDriverExtra) {
    std::memmove(target + CDM_PUBLIC_SIZE, bytes + CDM_PUBLIC_SIZE, in->dmDriverExtra);
  } else if (in->dmSpecVersion == kOldSpecVersion && in->dmSize == kOldPublicSize &&
             INT{in->dmDriverExtra} == INT{def->dm.dmDriverExtra} + kOldExtraGrowth) {
    std::memmove(target + kOldPublicSize, bytes + kOldPublicSize, in->dmDriverExtra);
    request &= kOldFieldMask;
  } else {
    return request;
  }
  // The header and the options came from outside: stamp and hold them before anything reads them.
  SanitizeDevmode(mcb, out);
  ModelValidateEnvironment(mcb, out);
  return request;
}

}  // namespace

INT ModelMergeEnvironment(_MCB* mcb, _CDEVMODE* out, const DEVMODEW* in) {
  if (mcb == nullptr || out == nullptr || in == nullptr || mcb->lpDefaultDM == nullptr || mcb->lpModelData == nullptr)
    return 0;
  const MODELDATA* md = mcb->lpModelData;
  const _CDEVMODE* def = mcb->lpDefaultDM;
  const size_t publicSize = in->dmSize;
  const size_t inSize = publicSize + in->dmDriverExtra;
  DWORD request = publicSize >= kFieldsEnd ? TrimFieldMask(in->dmFields, publicSize) : 0;

  if (out->dm.dmSpecVersion != def->dm.dmSpecVersion)
    std::memcpy(out, def, static_cast<size_t>(std::max(mcb->iOffsetPS, INT{CDM_PUBLIC_SIZE})));
  DWORD result = out->dm.dmFields;
  request = TakePrivatePart(mcb, out, in, inSize, request);

  // The values are read from a complete image: out as it stands, with the input's public part over
  // it and the request mask as its field mask.
  const size_t complete = static_cast<size_t>(mcb->iCompleteDevmodeSize);
  const size_t words = (std::max(complete, sizeof(_CDEVMODE)) + 7) / 8;
  std::unique_ptr<uint64_t[]> buffer(new (std::nothrow) uint64_t[words]());
  _CDEVMODE* src = reinterpret_cast<_CDEVMODE*>(buffer.get());
  if (src == nullptr) {
    request = 0;
  } else {
    std::memcpy(src, out, complete);
    std::memcpy(src, in, std::min({publicSize, inSize, size_t{CDM_PUBLIC_SIZE}}));
    src->dm.dmFields = request;
  }
  const DEVMODEW& s = src != nullptr ? src->dm : out->dm;
  DEVMODEW& o = out->dm;
  BOOL notFound = 0;
  const auto take = [&](DWORD bit) {
    if (!notFound) result |= bit;
  };

  if (request & DM_ORIENTATION) {
    o.dmOrientation =
        static_cast<SHORT>(MapValue(s.dmOrientation, 2, md->lpOrientationMap, o.dmOrientation, &notFound));
    take(DM_ORIENTATION);
  }
  if (request & DM_DEFAULTSOURCE) {
    o.dmDefaultSource = static_cast<SHORT>(MapBinValue(mcb, out, s.dmDefaultSource, 2, o.dmDefaultSource, &notFound));
    take(DM_DEFAULTSOURCE);
  }
  if ((request & (DM_PAPERSIZE | DM_FORMNAME)) ||
      (request & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    o.dmPaperSize = static_cast<SHORT>(
        ModelGetPaperSize(mcb, out, src, PAPER_CHECK_DM, &o.dmDefaultSource, o.dmPaperSize, &notFound));
    if (!notFound) result |= o.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  }
  if (request & DM_COPIES) {
    o.dmCopies = static_cast<SHORT>(MapRange(s.dmCopies, 1, ModelGetMaxCopies(mcb, out), &notFound));
    take(DM_COPIES);
  }
  if (request & DM_COLOR) {
    o.dmColor = static_cast<SHORT>(MapValue(s.dmColor, 2, md->lpColourMap, o.dmColor, &notFound));
    take(DM_COLOR);
  }
  if (request & DM_DUPLEX) {
    if (ModelHasDuplex(mcb, out)) {
      o.dmDuplex = static_cast<SHORT>(MapValue(s.dmDuplex, 2, md->lpDuplexMap, o.dmDuplex, &notFound));
      take(DM_DUPLEX);
    } else {
      result &= ~DM_DUPLEX;
    }
  }
  if (request & DM_TTOPTION) {
    o.dmTTOption = static_cast<SHORT>(MapValue(s.dmTTOption, 2, md->lpTrueTypeMap, o.dmTTOption, &notFound));
    take(DM_TTOPTION);
  }
  if (request & DM_SCALE) {
    o.dmScale = s.dmScale;
    result |= DM_SCALE;
  }
  if (request & DM_YRESOLUTION) {
    o.dmYResolution = static_cast<SHORT>(MapValue(s.dmYResolution, 2, md->lpResolutionMap, o.dmYResolution, &notFound));
    take(DM_YRESOLUTION);
    o.dmPrintQuality =
        static_cast<SHORT>(MapValue(s.dmPrintQuality, 2, md->lpResolutionMap, o.dmPrintQuality, &notFound));
    take(DM_PRINTQUALITY);
  }
  if (request & DM_COLLATE) {
    if (ModelHasCollator(mcb, out)) {
      o.dmCollate = static_cast<SHORT>(MapValue(s.dmCollate, 2, md->lpCollateMap, o.dmCollate, &notFound));
      take(DM_COLLATE);
    } else {
      result &= ~DM_COLLATE;
    }
  }

  o.dmFields = result;
  const INT rules = ModelRunDevmodeDeps(mcb, out, src, 2);
  SanitizeDevmode(mcb, out);
  return rules;
}
