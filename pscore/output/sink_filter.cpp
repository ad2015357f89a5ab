// The sink filter. Writes are collected in 4,096 bytes; a write that does not fit fills the
// buffer, sends it, and passes the rest on in 4,096-byte pieces straight from the caller's data
// until at most 4,096 bytes remain, which are kept.
#include "pscore/output/sink_filter.h"

#include <cstring>
#include <new>

#include "pscore/output/framed_records.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/spool_output.h"

namespace velq::pscore {
namespace {

struct SinkState {
  DWORD fill;
  BYTE buffer[kSinkBufferSize];
};

SinkState* State(FilterNode* node) { return static_cast<SinkState*>(node->state); }

// Once the PDEV is being disabled nothing more reaches the printer: what the closing filters
// still produce is dropped.
BOOL Send(CoreOutput& out, const BYTE* data, DWORD length) {
  if ((out.dwJobFlags & kJobDisabling) != 0) return TRUE;
  if (out.records.fFraming) return WriteFramed(out, length, data) == length ? TRUE : FALSE;
  return SendToPrinter(out, data, length);
}

BOOL SinkInit(CoreOutput*, FilterNode* node, const void*) {
  void* mem = CoreHeapAlloc(sizeof(SinkState));
  if (mem == nullptr) return FALSE;
  SinkState* s = new (mem) SinkState;
  s->fill = 0;
  node->state = s;
  return TRUE;
}

BOOL SinkWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  SinkState* s = State(node);
  if (length <= kSinkBufferSize - s->fill) {
    std::memcpy(s->buffer + s->fill, data, length);
    s->fill += length;
    return TRUE;
  }
  DWORD head = kSinkBufferSize - s->fill;
  std::memcpy(s->buffer + s->fill, data, head);
  s->fill = kSinkBufferSize;
  // A failed send keeps the buffer as it is; the failure goes up to the caller.
  if (!Send(*out, s->buffer, kSinkBufferSize)) return FALSE;
  s->fill = 0;
  data += head;
  length -= head;
  while (length > kSinkBufferSize) {
    if (!Send(*out, data, kSinkBufferSize)) return FALSE;
    data += kSinkBufferSize;
    length -= kSinkBufferSize;
  }
  std::memcpy(s->buffer, data, length);
  s->fill = length;
  return TRUE;
}

BOOL SinkFlush(CoreOutput* out, FilterNode* node) {
  SinkState* s = State(node);
  if (s->fill == 0) return TRUE;
  if (!Send(*out, s->buffer, s->fill)) return FALSE;
  s->fill = 0;
  return TRUE;
}

BOOL SinkClose(CoreOutput* out, FilterNode* node) {
  BOOL ok = SinkFlush(out, node);
  CoreHeapFree(node->state);
  node->state = nullptr;
  return ok;
}

const FilterOps kSinkOps = {SinkWrite, SinkInit, SinkFlush, SinkClose};

}  // namespace

const FilterOps& SinkFilterOps() { return kSinkOps; }

}  // namespace velq::pscore
