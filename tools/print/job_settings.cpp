// Building the job's settings with the model layer.
#include "tools/print/job_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/devmode_lifecycle.h"
#include "model/fieldtable.h"
#include "model/option_ranges.h"
#include "model/papersize.h"
#include "model/setting_ids.h"
#include "model/valueref.h"
#include "platform/base/internal/text.h"
#include "platform/base/strings.h"

namespace velq::print {
namespace {

using model::FieldInfo;
using model::FieldKind;
using model::kLayout;

// Turns a job's textual choices into a DEVMODE, with the field table deciding where each value
// lives. BuildJobDevmode writes paper, orientation, copies, duplex and then the document options,
// lets ModelUICBtoDM run the rules and copies the result out; ApplyPrinterOptions writes only the
// printer part. Both pass named options to Assign, which resolves the name, checks the part and
// has Store write the bytes. Numeric choices are also collected with their fields, so that changes
// made by the rules can be reported. A failure ends the work at once and does not undo what was
// already written.
enum class Part { Public, Document, Printer, State };

Part PartOf(const FieldInfo& f) {
  // Public offsets are settled first, because the switch below counts whatever is neither printer
  // nor state as document.
  if (f.offset < kLayout.publicSize) return Part::Public;
  switch (kLayout.PartOf(f.offset)) {
    case VALUEREF_PART_PRINTER:
      return Part::Printer;
    case VALUEREF_PART_STATE:
      return Part::State;
    default:
      return Part::Document;
  }
}

const char* PartName(Part p) {
  switch (p) {
    case Part::Public:
      return "the public DEVMODE (set through its UI field)";
    case Part::Document:
      return "the document options";
    case Part::Printer:
      return "the printer options";
    case Part::State:
      return "the driver's state (not an option)";
  }
  return "";
}

// Accepts text only if it is a number to its last character, and otherwise leaves *value alone.
// "0x1F" gives 31, while a bare "0x" is read as decimal, stops at the x and fails. A leading zero
// does not mean octal: "010" is 10.
bool ParseNumber(const std::string& text, long long* value) {
  if (text.empty()) return false;
  // strtoll and strtoull report overflow through errno and do not clear it on success, so an old
  // error would make a good number fail.
  errno = 0;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long v =
      hex ? static_cast<long long>(std::strtoull(text.c_str() + 2, &end, 16)) : std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != 0) return false;
  *value = v;
  return true;
}

// The field an assignment names: a setting id or a field name.
const FieldInfo* Resolve(const std::string& name) {
  long long id = 0;
  // A name that reads as a number is taken only as a setting id, 1 to 32767, and is not tried as a
  // field name.
  if (ParseNumber(name, &id)) return id > 0 && id < 0x8000 ? kLayout.FindSetting(static_cast<int>(id)) : nullptr;
  return kLayout.Find(name);
}

std::string Describe(const FieldInfo& f) {
  return f.settingId != 0 ? std::string(f.name) + " (" + std::to_string(f.settingId) + ")" : std::string(f.name);
}

// The place of a field in an image laid out by the block.
BYTE* Place(const _MCB* mcb, _CDEVMODE* image, const FieldInfo& f) {
  return static_cast<BYTE*>(GetDevmodeEntry(mcb, image, kLayout.RefOf(f)));
}

// Checks a number against the field's range, when the model gives it one.
bool InRange(const _MCB* mcb, _CDEVMODE* image, const FieldInfo& f, long long v, std::string* error) {
  size_t count = 0;
  const model::OptionRange* ranges = model::OptionRanges(&count);
  for (size_t i = 0; i < count; ++i) {
    // Ranges are matched by offset and the loop goes on after a match, so a field listed twice has
    // to satisfy both entries.
    if (ranges[i].offset != f.offset) continue;
    INT low = 0, high = 0;
    model::OptionRangeBounds(mcb, image, ranges[i], &low, &high);
    if (v < low || v > high) {
      *error =
          Describe(f) + " takes " + std::to_string(low) + " to " + std::to_string(high) + ", not " + std::to_string(v);
      return false;
    }
  }
  return true;
}

// Stores a value by its name. A number outside the field's range is stored as given (the driver
// holds what reaches it to its range, which a test of hostile settings relies on); *note says so.
bool Store(const _MCB* mcb, _CDEVMODE* image, const FieldInfo& f, const std::string& text, std::string* error,
           std::string* note) {
  BYTE* at = Place(mcb, image, f);
  if (at == nullptr) {
    *error = Describe(f) + " has no place in the settings";
    return false;
  }
  switch (f.kind) {
    case FieldKind::Short:
    case FieldKind::Bool:
    case FieldKind::Dword:
    case FieldKind::Int:
    case FieldKind::PathHandle:
    case FieldKind::Pointer: {
      long long v = 0;
      if (!ParseNumber(text, &v)) {
        *error = Describe(f) + " takes a number, not \"" + text + "\"";
        return false;
      }
      // The limits admit both the signed and the unsigned spelling of a value: in a two-byte field
      // -1 and 65535 both store 0xFFFF.
      const long long low = f.width == 2 ? -32768 : -2147483648LL, high = f.width == 2 ? 65535 : 4294967295LL;
      if (v < low || v > high) {
        *error = Describe(f) + ": " + text + " does not fit the field";
        return false;
      }
      // The message goes to a local string, so *error stays untouched for a value that is stored
      // anyway.
      if (std::string range; !InRange(mcb, image, f, v, &range)) *note = range;
      if (f.width == 2) {
        const auto s = static_cast<uint16_t>(v);
        std::memcpy(at, &s, 2);
      } else {
        const auto s = static_cast<uint32_t>(v);
        std::memcpy(at, &s, 4);
      }
      return true;
    }
    case FieldKind::Path:
    case FieldKind::WChars: {
      const std::u16string w = plat::FromUtf8(text);
      const size_t chars = f.width / 2;
      // One unit is kept for the terminator: a 64-byte field has 32 units and takes 31. Characters
      // outside the Basic Multilingual Plane use two units.
      if (w.size() + 1 > chars) {
        *error = Describe(f) + " holds at most " + std::to_string(chars - 1) + " characters";
        return false;
      }
      // Clearing the whole field supplies the terminator and leaves nothing of a longer earlier
      // text.
      std::memset(at, 0, f.width);
      std::memcpy(at, w.data(), w.size() * 2);
      return true;
    }
    case FieldKind::Chars:
    case FieldKind::CharRun: {
      const std::u16string w = plat::FromUtf8(text);
      std::string bytes(w.size() * 2 + 1, '\0');
      const int n =
          WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
      // With a length of -1 the count includes the terminator, so n may equal the width: a 32-byte
      // field takes 31 bytes of text.
      if (n <= 0 || static_cast<size_t>(n) > f.width) {
        *error = Describe(f) + " holds at most " + std::to_string(f.width - 1) + " characters of code page 1252";
        return false;
      }
      std::memset(at, 0, f.width);
      std::memcpy(at, bytes.data(), static_cast<size_t>(n));
      return true;
    }
    case FieldKind::ColorAdjust:
    case FieldKind::Halftone:
      break;
  }
  *error = Describe(f) + " is a record, not settable here";
  return false;
}

// Two-byte fields are sign-extended, so one stored as 65535 reads back as -1. A field without a
// place reads as 0.
INT ReadInt(const _MCB* mcb, _CDEVMODE* image, const FieldInfo& f) {
  const BYTE* at = Place(mcb, image, f);
  if (at == nullptr) return 0;
  if (f.width == 2) {
    int16_t s;
    std::memcpy(&s, at, 2);
    return s;
  }
  INT v;
  std::memcpy(&v, at, 4);
  return v;
}

// The kinds whose values are compared after the rules have run. Store also takes numbers for
// PathHandle and Pointer fields, but these are not followed.
bool IsNumber(const FieldInfo& f) {
  return f.kind == FieldKind::Short || f.kind == FieldKind::Bool || f.kind == FieldKind::Dword ||
         f.kind == FieldKind::Int;
}

// Applies one assignment. The part is checked before anything is written, so an option of another
// part leaves the image as it was. numbers may be null when no comparison follows.
bool Assign(const _MCB* mcb, _CDEVMODE* image, const Assignment& a, Part wanted, SettingsReport* report,
            std::vector<std::pair<const FieldInfo*, INT>>* numbers, std::string* error) {
  const FieldInfo* f = Resolve(a.name);
  if (f == nullptr) {
    *error = "no setting named \"" + a.name + "\"";
    return false;
  }
  const Part part = PartOf(*f);
  if (part != wanted) {
    *error = Describe(*f) + " belongs to " + PartName(part) + ", not to " + PartName(wanted) +
             (part == Part::Printer    ? " (use --printer-option)"
              : part == Part::Document ? " (use --set)"
                                       : "");
    return false;
  }
  std::string note;
  if (!Store(mcb, image, *f, a.value, error, &note)) return false;
  report->applied.push_back(Describe(*f) + " = " + a.value);
  if (!note.empty()) report->outsideRange.push_back(note);
  // The value is read back instead of using the parsed one, so that both sides of the later
  // comparison are narrowed alike: 65535 in a two-byte field is recorded as -1 and does not show
  // up as a change.
  if (numbers != nullptr && IsNumber(*f)) numbers->push_back({f, ReadInt(mcb, image, *f)});
  return true;
}

const FieldInfo& Field(const char* name) { return *kLayout.Find(name); }

// Writes a UI field for one of the job's own choices. Unlike Store, it refuses a value outside the
// model's range. It copies a whole INT, so field must name a field of that size, and numbers must
// not be null.
bool SetUi(const _MCB* mcb, _CDEVMODE* image, const char* field, INT value, const std::string& shown,
           SettingsReport* report, std::vector<std::pair<const FieldInfo*, INT>>* numbers, std::string* error) {
  const FieldInfo& f = Field(field);
  if (!InRange(mcb, image, f, value, error)) return false;
  std::memcpy(Place(mcb, image, f), &value, sizeof value);
  report->applied.push_back(shown);
  numbers->push_back({&f, value});
  return true;
}

bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// The paper by name or code: the DEVMODE code of a model paper.
bool PaperCode(const _MCB* mcb, const std::string& paper, INT* code, std::string* error) {
  const MODELDATA* md = mcb->lpModelData;
  long long number = 0;
  // Text that reads as a number is compared with the codes only, other text with the names only,
  // ignoring case. The first matching row wins.
  const bool numeric = ParseNumber(paper, &number);
  const std::u16string wanted = plat::FromUtf8(paper);
  for (INT row = 0; row < md->iNumPapers; ++row) {
    const INT rowCode = md->lpPapers[row].iPaperCode;
    WCHAR name[PAPER_NAME_CHARS] = {};
    ModelGetPaperName(mcb, row, name);
    if ((numeric && rowCode == number) || (!numeric && EqualsIgnoringCase(name, wanted))) {
      *code = rowCode;
      return true;
    }
  }
  std::string known;
  for (const std::string& n : PaperNames(mcb)) known += (known.empty() ? "" : ", ") + n;
  *error = "the model has no paper \"" + paper + "\" (papers: " + known + ")";
  return false;
}

}  // namespace

std::vector<std::string> PaperNames(const _MCB* mcb) {
  std::vector<std::string> out;
  for (INT row = 0; row < mcb->lpModelData->iNumPapers; ++row) {
    WCHAR name[PAPER_NAME_CHARS] = {};
    // A row without a name is listed by its code, so entry i of the result stays row i of the
    // table.
    if (ModelGetPaperName(mcb, row, name) > 0)
      out.push_back(plat::ToUtf8(name));
    else
      out.push_back(std::to_string(mcb->lpModelData->lpPapers[row].iPaperCode));
  }
  return out;
}

bool ApplyPrinterOptions(const _MCB* mcb, const std::vector<Assignment>& options, _CDEVMODE* image,
                         SettingsReport* report, std::string* error) {
  // No numbers are collected, as no rules run here. Of a repeated option the last value stays.
  for (const Assignment& a : options)
    if (!Assign(mcb, image, a, Part::Printer, report, nullptr, error)) return false;
  return true;
}

bool BuildJobDevmode(_MCB* mcb, const JobSettings& s, _CDEVMODE* image, std::vector<BYTE>* devmode,
                     SettingsReport* report, std::string* error) {
  const MODELDATA* md = mcb->lpModelData;
  std::vector<std::pair<const FieldInfo*, INT>> numbers;  // what was asked, to see what the rules kept
  if (!s.paper.empty()) {
    INT code = 0;
    if (!PaperCode(mcb, s.paper, &code, error)) return false;
    if (!PaperSizeSetUicb(mcb, image, code)) {
      *error = "paper \"" + s.paper + "\" cannot be set";
      return false;
    }
    report->applied.push_back("paper " + s.paper);
  }
  if (!s.orientation.empty()) {
    const INT dmValue = s.orientation == "portrait"    ? DMORIENT_PORTRAIT
                        : s.orientation == "landscape" ? DMORIENT_LANDSCAPE
                                                       : 0;
    BOOL notFound = FALSE;
    // An unknown word arrives as 0, which no DMORIENT value uses, and is refused below whatever
    // the map answers. An orientation the map does not hold sets notFound and fails the same way.
    const INT ui = MapValue(dmValue, 1, md->lpOrientationMap, dmValue, &notFound);
    if (dmValue == 0 || notFound) {
      *error = "orientation is portrait or landscape, not \"" + s.orientation + "\"";
      return false;
    }
    if (!SetUi(mcb, image, "iOrientation", ui, "orientation " + s.orientation, report, &numbers, error)) return false;
  }
  if (s.copies != 0 &&
      !SetUi(mcb, image, "iCopies", s.copies, std::to_string(s.copies) + " copies", report, &numbers, error))
    return false;
  if (!s.duplex.empty()) {
    const INT dmValue = s.duplex == "none"    ? DMDUP_SIMPLEX
                        : s.duplex == "long"  ? DMDUP_VERTICAL
                        : s.duplex == "short" ? DMDUP_HORIZONTAL
                                              : 0;
    BOOL notFound = FALSE;
    const INT ui = MapValue(dmValue, 1, md->lpDuplexMap, dmValue, &notFound);
    if (dmValue == 0 || notFound) {
      *error = "duplex is none, long or short, not \"" + s.duplex + "\"";
      return false;
    }
    if (!SetUi(mcb, image, "iDuplex", ui, "duplex " + s.duplex, report, &numbers, error)) return false;
  }
  // These come after the choices above, so an option naming a field already written replaces its
  // value before the rules run.
  for (const Assignment& a : s.document)
    if (!Assign(mcb, image, a, Part::Document, report, &numbers, error)) return false;

  // The UI fields become the public fields; the model's rules run. The colour they derive from the
  // colour model is flagged when it changes, or a driver that merges only the flagged public fields
  // would keep the printer's own and print a colour job in grey.
  const SHORT colourBefore = image->dm.dmColor;
  ModelUICBtoDM(mcb, image);
  if (image->dm.dmColor != colourBefore) image->dm.dmFields |= DM_COLOR;
  // Only now do the fields hold what the rules left: 2 asked and 1 found is reported as "2 became
  // 1".
  for (const auto& [field, asked] : numbers) {
    const INT now = ReadInt(mcb, image, *field);
    if (now != asked)
      report->changedByRules.push_back(Describe(*field) + ": " + std::to_string(asked) + " became " +
                                       std::to_string(now));
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(image);
  // image must head one contiguous block of at least this many bytes: a dmSize of 220 and a
  // dmDriverExtra of 1000 copy 1220.
  devmode->assign(bytes, bytes + static_cast<size_t>(image->dm.dmSize) + image->dm.dmDriverExtra);
  return true;
}

}  // namespace velq::print
