/*
 * Checks condition programs token by token and gathers the programs a model record points to.
 * LintProgram first collects the field starts from the Meanings table, then walks the tokens once,
 * sorting them into end, literal, operator or reference, and returns the problems as text with the
 * token's index. CheckRef serves both references that stand alone and the operands of two
 * operators. ProgramsOfModelData returns bare pointers without lengths, so a caller has to find a
 * program's length before linting it.
 */
#include "tests/support/condition_lint.h"

#include <cstdio>
#include <set>

#include "model/condition_ops.h"
#include "model/jobfinish.h"

namespace velq::test {
namespace {

namespace cond = velq::model::cond;

// Negative values show as 32-bit two's complement: -10 becomes 0xFFFFFFF6.
std::string Hex(INT v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

const char* EvaluatorName(unsigned bit) {
  return bit == cond::kRendering ? "rendering" : bit == cond::kUI ? "UI" : "reduced";
}

// Why a token is not a VALUEREF naming a field start, or empty.
std::string CheckRef(INT ref, const velq::model::DevmodeLayout& layout, const std::set<uint32_t>& starts) {
  // Comes first so that part and offset are taken from a value within 16 bits. Operands arrive
  // here unsorted, so negative values and plain literals are turned away too.
  if (ref > 0xFFFF || ref < 0x4000) return "VALUEREF " + Hex(ref) + " is not a 16-bit reference";
  const int part = velq::model::RefPart(ref);
  const int offset = velq::model::RefOffset(ref);
  // A part's size is the distance from its start to the next part's start or the end. With
  // offsetPS 220 and offsetSS 300 the printer part has 80 bytes, and 79 is the last offset
  // accepted.
  const int partSize = part == VALUEREF_PART_PRINTER  ? layout.offsetSS - layout.offsetPS
                       : part == VALUEREF_PART_STATE  ? layout.completeSize - layout.offsetSS
                                                      : layout.offsetPS;
  if (offset >= partSize) return "VALUEREF " + Hex(ref) + " lies outside its part";
  // The set holds offsets within the whole structure, so the part-relative reference is converted
  // before the lookup. One that points into the middle of a field fails here.
  if (starts.count(static_cast<uint32_t>(layout.AbsoluteOffset(ref))) == 0)
    return "VALUEREF " + Hex(ref) + " names no field start";
  return {};
}

}  // namespace

std::vector<std::string> LintProgram(const INT* tokens, size_t length, unsigned evaluators,
                                     const velq::model::DevmodeLayout& layout, const MEANINGSENTRY* meanings) {
  std::vector<std::string> problems;
  std::set<uint32_t> starts;
  velq::model::WalkMeanings(meanings, layout.MeaningsCount() + 1,
                            [&](const MEANINGSENTRY&, uint32_t offset) { starts.insert(offset); });
  auto at = [](size_t i) { return "token " + std::to_string(i) + ": "; };
  bool ended = false;
  for (size_t i = 0; i < length && !ended; ++i) {
    const INT t = tokens[i];
    // Tested ahead of the operators because the end token is itself negative. The walk stops here,
    // so tokens after an early end are not checked.
    if (t == cond::kEnd) {
      if (i + 1 != length) problems.push_back(at(i) + "end token before the last token");
      ended = true;
    } else if (velq::model::RefPart(t) == VALUEREF_PART_LITERAL) {
      if (t > cond::kMaxLiteral) problems.push_back(at(i) + "literal " + Hex(t) + " above 0x3FFF (needs -41)");
    } else if (t < 0) {
      // Tries one evaluator bit at a time, so an operator unknown to two of the requested
      // evaluators is reported twice.
      for (unsigned bit = cond::kRendering; bit <= cond::kReduced; bit <<= 1)
        if ((evaluators & bit) && !cond::IsOperatorOf(t, static_cast<cond::Evaluator>(bit)))
          problems.push_back(at(i) + "operator " + std::to_string(t) + " unknown to the " + EvaluatorName(bit) +
                             " evaluator");
      if (cond::HasOperand(t)) {
        if (i + 1 >= length) {
          problems.push_back(at(i) + "operator " + std::to_string(t) + " without its operand");
          // Leaves ended false, so the missing end token is reported as well.
          break;
        }
        // Steps over the operand, so that an operand equal to the end token does not end the walk.
        // From here at(i) names the operand's position.
        const INT operand = tokens[++i];
        if (t == cond::kStrLenW || t == cond::kStore) {
          const std::string why = CheckRef(operand, layout, starts);
          if (!why.empty()) problems.push_back(at(i) + why);
        }
      }
    } else {
      const std::string why = CheckRef(t, layout, starts);
      // A value above 0xFFFF cannot be a reference, so CheckRef's wording gives way: 0x12345 is
      // reported as a literal that is too large.
      if (!why.empty()) problems.push_back(at(i) + (t > 0xFFFF ? "literal " + Hex(t) + " above 0x3FFF (needs -41)" : why));
    }
  }
  // An empty program gets this problem alone.
  if (!ended) problems.push_back("no end token");
  return problems;
}

std::vector<const INT*> ProgramsOfModelData(const MODELDATA& md) {
  std::vector<const INT*> out;
  // Null entries are dropped but duplicates are kept, so a program shared by two entries is listed
  // twice.
  auto add = [&](const INT* p) {
    if (p != nullptr) out.push_back(p);
  };
  auto addValue = [&](const DEPVALUE& v) { add(v.lpProgram); };
  add(md.lpModelDeps);
  // Tests the array pointer before indexing, as the counted loops below do, so a count without an
  // array adds nothing.
  for (INT i = 0; md.lpModules && i < md.iNumModules; ++i) add(md.lpModules[i].lpDep);
  // The job-finishing descriptor of the record's model index (module row 8), when the record is
  // one of this build's device-name table and its descriptor is sound.
  if (md.lpModules != nullptr && md.iNumModules > 8 && md.lpModules[8].lpData != nullptr) {
    const auto* descriptors = static_cast<const JFDATA* const*>(md.lpModules[8].lpData);
    for (INT m = 0; m < iNumDevices; ++m) {
      // The descriptor array runs parallel to DeviceNameTable and is read just for devices that
      // use this very record, compared by address. A copy of the record would match none.
      const JFDATA* jf = DeviceNameTable[m].lpModelData == &md ? descriptors[m] : nullptr;
      // Version and size are checked before the program fields are read, so a descriptor of
      // another layout is passed over.
      if (jf == nullptr || jf->dwVersion != JFDATA_VERSION || jf->dwSize != sizeof(JFDATA)) continue;
      for (DEPPROGRAM p : {jf->lpForceDep, jf->lpDuplexExtraDep, jf->lpEmbedFontsDep, jf->DepScaleBorders,
                           jf->DepRightToLeft, jf->lpNoDuplexDep, jf->lpNoCollateDep, jf->lpHidePlayerDep})
        add(p);
    }
  }
  for (INT i = 0; md.lpPapers && i < md.iNumPapers; ++i) {
    add(md.lpPapers[i].lpDep);
    addValue(md.lpPapers[i].dvMedia);
  }
  for (INT i = 0; md.lpBins && i < md.iNumBins; ++i) add(md.lpBins[i].lpDep);
  for (INT i = 0; md.lpResolutions && i < md.iNumResolutions; ++i) add(md.lpResolutions[i].lpDep);
  // This list has no count: it ends at the entry whose iLimit is MAP_END, and that entry's program
  // is not read.
  for (const COPYLIMIT* c = md.lpMaxCopiesDeps; c && c->iLimit != MAP_END; ++c) add(c->lpDep);
  if (md.lpDuplexDeps) add(md.lpDuplexDeps->lpDep);
  if (md.lpCollate) add(md.lpCollate->lpDep);
  for (INT i = 0; md.lpDataTypes && i < md.iNumDataTypes; ++i) add(md.lpDataTypes[i].lpDep);
  for (INT i = 0; md.lpNup && i < md.iNumNup; ++i) add(md.lpNup[i].lpDep);
  for (INT i = 0; md.lpPersonalities && i < md.iNumPersonalities; ++i) addValue(md.lpPersonalities[i].dvDep);
  if (md.lpPrintRate) addValue(md.lpPrintRate->dvDep);
  // These answers are held in the record by value, so they need no pointer test; add drops those
  // without a program.
  addValue(md.dvColourDevice);
  addValue(md.dvMediaReady);
  addValue(md.dvPrinterMemory);
  addValue(md.dvStapleSupport);
  return out;
}

}  // namespace velq::test
