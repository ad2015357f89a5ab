// The framed-record opcode: snapshots of the settings, page breaks and texts for a spool plug-in
// that reads the output as framed records. Without framed output the records are not written; the
// snapshot, state and flush effects happen all the same.
#include <cstring>

#include "pscore/actions/action_list.h"
#include "pscore/actions/action_list_run.h"
#include "pscore/output/filter_stack.h"
#include "pscore/output/framed_records.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"

namespace velq::pscore {
namespace {

// Writes one record and sends the buffer, after the PostScript already written.
void WriteRecord(PDEV* pdev, DWORD kind, INT length, const void* payload) {
  CoreOutput& out = pdev->out;
  if (!out.records.fFraming || (out.dwJobFlags & kJobDisabling) != 0) return;
  FlushFilters(out);
  StartRecord(out, kind, length, payload);
  FlushRecords(out);
}

// The UTF-16 text at a place with its terminating zero (one is added when the field ends first).
void WriteTextRecord(PDEV* pdev, DWORD kind, const ACTIONRECORD* r, _CDEVMODE* bufferA) {
  if (r->iOffset < 0) {
    WriteRecord(pdev, kind, 0, nullptr);
    return;
  }
  const ActionPlace p = LocateText(pdev, bufferA, r->iSelector, r->iOffset);
  if (p.address == nullptr) {
    WriteRecord(pdev, kind, 0, nullptr);
    return;
  }
  size_t chars = 0;
  const size_t room = p.room / sizeof(WCHAR);
  while (chars < room) {
    WCHAR c;
    std::memcpy(&c, p.address + chars * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    ++chars;
  }
  const size_t bytes = (chars + 1) * sizeof(WCHAR);
  if (bytes > kRecordBufferSize) return;
  auto* text = static_cast<BYTE*>(CoreHeapAlloc(bytes));
  if (text == nullptr) return;
  std::memcpy(text, p.address, chars * sizeof(WCHAR));
  std::memset(text + chars * sizeof(WCHAR), 0, sizeof(WCHAR));
  WriteRecord(pdev, kind, static_cast<INT>(bytes), text);
  CoreHeapFree(text);
}

// Runs the sub-list on a copy of snapshot n (so that the list may drop it) with the page geometry
// of the current settings, then refreshes the shadow copy when asked.
ActionFlow PlaySnapshot(ActionRun& run, const ACTIONRECORD* r, _CDEVMODE* bufferA, int depth) {
  PDEV* pdev = run.pdev;
  const BYTE* snapshot = GetSnapshot(pdev, r->iNumber);
  if (snapshot == nullptr) return ActionFlow::kNext;
  const size_t size = static_cast<size_t>(pdev->header.iDevmodeSize);
  auto* copy = static_cast<BYTE*>(CoreHeapAlloc(size));
  if (copy == nullptr) return ActionFlow::kNext;
  std::memcpy(copy, snapshot, size);
  const PAPERGEOMETRY geometry = PaperGeometryOf(pdev, bufferA);
  ForgetGraphicsState(pdev);
  const PAPERGEOMETRY* outer = run.geometry;
  run.geometry = &geometry;
  const ActionFlow flow = CallSubList(run, r->lpSubList, reinterpret_cast<_CDEVMODE*>(copy), depth);
  run.geometry = outer;
  CoreHeapFree(copy);
  if (pdev->out.records.fCopyShadowAfterRecord) std::memcpy(ShadowCopy(pdev), bufferA, size);
  return flow;
}

}  // namespace

ActionFlow RunRecordOpcode(ActionRun& run, const ACTIONRECORD* r, _CDEVMODE* bufferA, int depth) {
  PDEV* pdev = run.pdev;
  switch (r->iKind) {
    case ACTIONRECORD_TEXT:
      WriteTextRecord(pdev, kRecordText, r, bufferA);
      return ActionFlow::kNext;
    case ACTIONRECORD_PUSH_SNAPSHOT:
      PushSnapshot(pdev, bufferA);  // a snapshot without room is not pushed; the record still goes
      ForgetGraphicsState(pdev);
      WriteRecord(pdev, kRecordSnapshotPushed, 0, nullptr);
      return ActionFlow::kNext;
    case ACTIONRECORD_PAGE_BREAK:
      ForgetGraphicsState(pdev);
      FlushOutput(pdev->out);
      WriteRecord(pdev, kRecordPageBreak, 0, nullptr);
      return ActionFlow::kNext;
    case ACTIONRECORD_DROP_SNAPSHOT:
      DropSnapshot(pdev, r->iNumber);
      WriteRecord(pdev, kRecordSnapshotDropped, r->iNumber, nullptr);
      return ActionFlow::kNext;
    case ACTIONRECORD_PLAY_SNAPSHOT: {
      const ActionFlow flow = PlaySnapshot(run, r, bufferA, depth);
      if (flow != ActionFlow::kNext) return flow;
      WriteRecord(pdev, kRecordSnapshotPlayed, r->iNumber, nullptr);
      return ActionFlow::kNext;
    }
    case ACTIONRECORD_LIST_THEN_TEXT:
    case ACTIONRECORD_LIST_THEN_TEXT_17: {
      const ActionFlow flow = CallSubList(run, r->lpSubList, bufferA, depth);
      if (flow != ActionFlow::kNext) return flow;
      WriteTextRecord(pdev, static_cast<DWORD>(r->iKind), r, bufferA);
      return ActionFlow::kNext;
    }
    case ACTIONRECORD_FORGET_STATE:
      ForgetGraphicsState(pdev);
      return ActionFlow::kNext;
    case ACTIONRECORD_FLUSH:
      FlushOutput(pdev->out);
      return ActionFlow::kNext;
    default:
      return ActionFlow::kNext;
  }
}

}  // namespace velq::pscore
