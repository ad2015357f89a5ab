// The standard glyph names of a downloaded face.
#include "pscore/text/standard_names.h"

#include "model/setting_ids.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"

namespace velq::pscore {
namespace {

// LATENC without its leading 0, code 0 named .notdef.
constexpr const CHAR* kNames[256] = {
    ".notdef", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla",
    "hungarumlaut", "ogonek", "caron", "dotlessi", "fi", "fl", "Lslash", "lslash", "Zcaron", "zcaron",
    "minus", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    ".notdef", ".notdef", ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
    "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h",
    "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft",
    "bar", "braceright", "asciitilde", ".notdef", ".notdef", ".notdef", "quotesinglbase", "florin",
    "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex", "perthousand", "Scaron", "guilsinglleft",
    "OE", ".notdef", ".notdef", ".notdef", ".notdef", "quoteleft", "quoteright", "quotedblleft",
    "quotedblright", "bullet", "endash", "emdash", "tilde", "trademark", "scaron", "guilsinglright", "oe",
    ".notdef", ".notdef", "Ydieresis", ".notdef", "exclamdown", "cent", "sterling", "currency", "yen",
    "brokenbar", "section", "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen",
    "registered", "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf",
    "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE",
    "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls", "agrave",
    "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
    "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve",
    "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis",
};

}  // namespace

// Looks the code up by direct index; the range test keeps a larger ULONG from reading past the 256
// entries. Code 65 gives "A", code 300 gives ".notdef". Codes without a character inside the
// table, such as 127, give ".notdef" too, so a caller cannot tell the two cases apart by the
// result. The pointer is to a constant string and must not be freed. Names repeat: 45 and 173 both
// give "hyphen", so a name does not lead back to one code.
const CHAR* StandardGlyphName(ULONG code) { return code < 256 ? kNames[code] : ".notdef"; }

// The record is tested first, so a font without a record answers FALSE and the PDEV's settings are
// read only for a record that asks for standard names.
BOOL UsesStandardNames(PDEV* pdev, const FontRecord* r, BYTE charSet) {
  // Character set 0 is ANSI. The table above is a Latin vector, so its names would be wrong for
  // the codes of another character set.
  if (r == nullptr || !r->fStandardNames || charSet != 0) return FALSE;
  // The setting is turned round: a nonzero fDownloadingFont gives FALSE, and zero gives TRUE.
  return GetSetting(Settings(pdev), velq::model::setting::fDownloadingFont) == 0 ? TRUE : FALSE;
}

}  // namespace velq::pscore
