// The job-wide sections behind the pages: the page summary and record 4.
#include "finishing/journal/records.h"
#include "platform/base/errors.h"

namespace velq::journal {

namespace {

// Reads the journal's page summary and its job-finish record into the caller's structures. Both
// readers get a ParseContext from ContextOf, which hands over the bitmap sizes only when the
// trailer gives a nonzero list position, and pass ParseRecord a limit taken from the trailer. A
// failed parse comes straight back as false.
ParseContext ContextOf(const Journal& j) {
  return {j.bytes, j.trailer.bitmapListPos != 0 ? &j.bitmapSizes : nullptr};
}

}  // namespace

bool ReadPageSummary(const Journal& j, std::vector<SummaryPage>& out, uint64_t* end, ParseError* error) {
  out.clear();
  const ParseContext ctx = ContextOf(j);
  uint64_t at = j.trailer.summaryPos;
  SummaryPage page;
  while (out.size() < j.trailer.pages) {
    Record rec;
    if (!ParseRecord(ctx, at, j.trailer.jobFinishPos, rec, error)) return false;
    if (rec.type == JR_RESETDEV) {
      // Kept in page across iterations, so a reset covers later pages too: reset A, start, start,
      // reset B, start gives A, A, B.
      page.resetPos = rec.pos;
      page.resetDevmode = rec.devmode;
    } else if (rec.type == JR_PAGESTART) {
      page.entryPos = rec.pos;
      page.entry = rec.page;
      out.push_back(page);
    } else {
      if (error != nullptr)
        *error = {rec.pos, "summary.record", std::string(RecordName(rec.type)) + " inside the page summary"};
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    at = rec.end;
  }
  if (end != nullptr) *end = at;
  return true;
}

bool ReadJobFinish(const Journal& j, Record& out, ParseError* error) {
  return ParseRecord(ContextOf(j), j.trailer.jobFinishPos, j.trailerPos, out, error);
}

}  // namespace velq::journal
