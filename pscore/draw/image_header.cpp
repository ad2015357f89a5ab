// The image header: the placement, the decode array, the image procedure, the colour space and
// the data bracket, then the operator that reads the samples.
#include "model/setting_ids.h"
#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "pscore/actions/option_access.h"
#include "pscore/draw/image.h"
#include "pscore/output/writer.h"
#include "pscore/pdev/pdev.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Decides how an image's samples will be encoded and writes the PostScript that introduces them.
// WriteImageHeader chooses between a one-bit mask, grey, indexed and three-component samples, and
// records the choice in the layout and in flags. The caller must convert its rows by those same
// two results, so it can only start once the header has returned. Indexed sources get their
// colours from BuildPalette through MapEntry, which takes red from the low byte and applies the
// device's colour map, so palette entries are already mapped when a row uses them.
void MapEntry(PDEV* pdev, ULONG c, BYTE* rgb) {
  BYTE r = static_cast<BYTE>(c), g = static_cast<BYTE>(c >> 8), b = static_cast<BYTE>(c >> 16);
  if (pdev->fColourMap) {
    r = pdev->abColourMap[0][r];
    g = pdev->abColourMap[1][g];
    b = pdev->abColourMap[2][b];
  }
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

bool HasTable(XLATEOBJ* pxlo) {
  return pxlo != nullptr && (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr && pxlo->cEntries > 0;
}

// The palette of an indexed source: its table's entries (no more than the depth holds), mapped,
// then black up to the depth's size.
void BuildPalette(PDEV* pdev, XLATEOBJ* pxlo, INT bits, ImageLayout* l) {
  const ULONG size = 1u << bits;
  const ULONG n = HasTable(pxlo) ? (pxlo->cEntries < size ? pxlo->cEntries : size) : 0;
  for (ULONG i = 0; i < size; ++i) {
    if (i < n) {
      MapEntry(pdev, pxlo->pulXlate[i], l->palette[i]);
    } else {
      l->palette[i][0] = l->palette[i][1] = l->palette[i][2] = 0;
    }
  }
  // The count includes the black padding: a table of 5 entries at 4 bits still gives 16, so no
  // index a sample can hold falls outside the palette.
  l->cPalette = size;
}

}  // namespace

BOOL WriteImageHeader(PDEV* pdev, int64_t width, int64_t height, INT bits, const RECTL& dest, BOOL decodeInverted,
                      XLATEOBJ* pxlo, INT* flags, ImageLayout* l) {
  CoreOutput& out = pdev->out;
  if (!EnsureResources(pdev, kJobProcsetUtilities | kJobProcsetImages)) return FALSE;
  const bool dct = (*flags & kImageDct) != 0;
  l->expand = FALSE;
  l->cPalette = 0;
  l->components = 1;
  // Sources of 16, 24 and 32 bits leave as 8 bits a component; smaller depths keep their own.
  l->outBits = bits > 8 ? 8 : bits;
  const char* decode = decodeInverted ? "[1 0] " : "[0 1] ";
  const char* space = "colspA setcolorspace\n";
  bool indexed = false;
  bool mask = false;
  // A mask has no colour space of its own; the sg operand written further down sets its paint.
  if (bits == 1 && pdev->fMaskSource) {
    mask = true;
    space = nullptr;
  } else if (bits == 1 || ((bits == 4 || bits == 8) && HasTable(pxlo))) {
    BuildPalette(pdev, pxlo, bits, l);
    // Entry 0 must be black and entry 1 white. A table in the reverse order fails the test and
    // goes out as indexed, which keeps its colours the right way round.
    const bool blackWhite =
        bits == 1 && (!HasTable(pxlo) || (l->palette[0][0] == 0 && l->palette[0][1] == 0 && l->palette[0][2] == 0 &&
                                          l->palette[1][0] == 255 && l->palette[1][1] == 255 &&
                                          l->palette[1][2] == 255 && pxlo->cEntries >= 2));
    // Without a table BuildPalette left both entries black, so real black and white are put in for
    // rows that get expanded.
    if (blackWhite && !HasTable(pxlo)) {
      const ULONG bw[2] = {0, 0xFFFFFF};
      for (int i = 0; i < 2; ++i) MapEntry(pdev, bw[i], l->palette[i]);
    }
    // DCT is lossy, and a slightly changed index would name an unrelated colour, so the indices
    // are expanded to colours first.
    if (dct) {
      l->expand = TRUE;
    } else if (!blackWhite) {
      indexed = true;
    }
  } else if (bits == 4 || bits == 8) {
    // grey samples; DCT takes 8-bit samples only
    if (dct && bits == 4) *flags = (*flags & ~kImageDct) | kImageRunLength;
  } else {
    l->components = 3;
    l->outBits = 8;
  }
  if (l->expand) {
    l->components = 3;
    l->outBits = 8;
  }
  if (l->components == 3) {
    decode = decodeInverted ? "[1 0 1 0 1 0] " : "[0 1 0 1 0 1] ";
    space = "colspABC setcolorspace\n";
  }
  // Rows are padded to whole bytes: 10 pixels of 1 bit take 2 bytes, 10 pixels of three 8-bit
  // components take 30.
  const int64_t bytesPerRow = (width * l->components * l->outBits + 7) / 8;
  const BOOL smooth = GetSetting(Settings(pdev), setting::fBitmapSmoothing) != 0 ? TRUE : FALSE;
  const INT bpc = mask ? 1 : l->outBits;
  WritePrintf(out, "%l %l %d %l %l %l %l %b ", static_cast<INT>(width), static_cast<INT>(height), bpc,
              static_cast<INT>(static_cast<int64_t>(dest.right) - dest.left),
              static_cast<INT>(static_cast<int64_t>(dest.bottom) - dest.top), static_cast<INT>(dest.left),
              static_cast<INT>(dest.top), smooth);
  // An indexed sample must decode to itself, so 4 bits give [0 15]; decodeInverted has no effect
  // here.
  if (indexed) {
    WritePrintf(out, "[0 %l] ", static_cast<INT>(l->cPalette - 1));
  } else {
    WriteString(out, decode, kModePostScript);
  }
  WritePrintf(out, "%d beginimage ", ImageProcIndex(*flags));
  if (mask) {
    WritePrintf(out, "%d sg\n", pdev->fMaskWhite ? 1 : 0);
  } else if (indexed) {
    WritePrintf(out, "\n[/Indexed colspABC %l <\n", static_cast<INT>(l->cPalette - 1));
    static const char kHex[] = "0123456789ABCDEF";
    // Eight entries of six hex digits and a separator make 56 characters, the most that used
    // reaches before a flush.
    char line[8 * 7 + 1];
    DWORD used = 0;
    for (ULONG i = 0; i < l->cPalette; ++i) {
      for (int c = 0; c < 3; ++c) {
        line[used++] = kHex[l->palette[i][c] >> 4];
        line[used++] = kHex[l->palette[i][c] & 15];
      }
      line[used++] = (i % 8 == 7) ? '\n' : ' ';
      if (i % 8 == 7 || i + 1 == l->cPalette) {
        WriteBytes(out, line, used, kModePostScript);
        used = 0;
      }
    }
    WriteString(out, ">\n] setcolorspace\n", kModePostScript);
  } else {
    WriteString(out, space, kModePostScript);
  }
  // The last argument equals the length of the operator line written next, newline included: 5 for
  // imsk, 6 for doimg.
  WriteBeginData(pdev, height, bytesPerRow, *flags, mask ? 5 : 6);
  return WriteString(out, mask ? "imsk\n" : "doimg\n", kModePostScript);
}

}  // namespace velq::pscore
