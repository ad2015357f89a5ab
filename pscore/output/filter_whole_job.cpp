// Whole-job compression (built-in snippets 16 and 17 of the action lists).
#include "pscore/output/filter_whole_job.h"

#include <cstring>

#include "model/setting_ids.h"
#include "pscore/output/filter_stack.h"
#include "pscore/actions/option_access.h"
#include "pscore/output/writer.h"

namespace velq::pscore {
namespace {

constexpr INT kMethodFlate = 2;

INT Method(const CoreOutput& out) {
  if (out.settings.mcb == nullptr || out.settings.image == nullptr) return 0;
  return GetSetting(out.settings, velq::model::setting::fLZW);
}

// Drops filters that were pushed on a chain of their own and never linked in.
void DiscardChain(FilterNode* top) {
  CoreOutput scratch{};
  scratch.lpFilterTop = top;
  PopAllFilters(scratch);
}

}  // namespace

BOOL StartWholeJobCompression(CoreOutput& out) {
  INT method = Method(out);
  if (method == 0 || out.iOutputProtocol > 1 || out.fWholeJobCompression) return TRUE;
  BOOL ascii85 = out.iOutputProtocol == 1;
  WORD compressor = method == kMethodFlate ? kFilterFlate : kFilterLzw;

  // The filters are made first, on a chain of their own, so that a failure leaves nothing behind.
  CoreOutput chain{};
  chain.settings = out.settings;
  if ((ascii85 && !PushFilter(chain, kFilterAscii85, nullptr, nullptr)) ||
      !PushFilter(chain, compressor, nullptr, nullptr)) {
    DiscardChain(chain.lpFilterTop);
    return FALSE;
  }

  char line[96] = "\ncurrentfile ";
  if (ascii85) std::strcat(line, "/ASCII85Decode filter ");
  std::strcat(line, compressor == kFilterFlate ? "/FlateDecode" : "/LZWDecode");
  std::strcat(line, " filter cvx exec\n");
  if (!WriteString(out, line, kModePostScript)) {
    DiscardChain(chain.lpFilterTop);
    return FALSE;
  }

  FilterNode* bottom = chain.lpFilterTop;
  while (bottom->below != nullptr) bottom = bottom->below;
  out.lpCompressionMark = out.lpFilterTop;
  bottom->below = out.lpFilterTop;
  out.lpFilterTop = chain.lpFilterTop;
  out.fWholeJobCompression = TRUE;
  return TRUE;
}

BOOL EndWholeJobCompression(CoreOutput& out) {
  if (!out.fWholeJobCompression) return TRUE;
  BOOL ok = PopFiltersTo(out, out.lpCompressionMark);
  if (!WriteString(out, "\n", kModePostScript)) ok = FALSE;
  out.fWholeJobCompression = FALSE;
  out.lpCompressionMark = nullptr;
  return ok;
}

}  // namespace velq::pscore
