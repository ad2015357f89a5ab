// The Flate compressor: a zlib-format stream through zlib's deflate, at the model's level (1-9,
// else zlib's default), with zlib's memory from the core pool, zero-filled.
//
// Write feeds the bytes without flushing; each time the 8,192-byte output buffer is full it is
// written below. Flush only flushes below: the deflate stream is not flushed. Close finishes the
// stream, writing what each call produced, and ends it.
#define ZLIB_CONST
#include <zlib.h>

#include <cstdint>

#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"
#include "pscore/actions/model_readers.h"

namespace velq::pscore {
namespace {

constexpr DWORD kOutputSize = 8192;

struct FlateState {
  z_stream z;
  BYTE out[kOutputSize];
};

voidpf PoolAlloc(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  size_t n = static_cast<size_t>(items) * size;
  void* p = CoreHeapAlloc(n);
  if (p != nullptr) std::memset(p, 0, n);
  return p;
}

void PoolFree(voidpf, voidpf p) { CoreHeapFree(p); }

void ResetOutput(FlateState* s) {
  s->z.next_out = s->out;
  s->z.avail_out = kOutputSize;
}

// Writes the produced bytes below; on failure they stay.
BOOL SendProduced(CoreOutput* out, FilterNode* node, FlateState* s) {
  DWORD produced = kOutputSize - s->z.avail_out;
  if (produced == 0) return TRUE;
  if (!WriteDown(out, node, s->out, produced)) return FALSE;
  ResetOutput(s);
  return TRUE;
}

BOOL FlateInit(CoreOutput* out, FilterNode* node, const void*) {
  FlateState* s = NewFilterState<FlateState>(node);
  if (s == nullptr) return FALSE;
  s->z.zalloc = PoolAlloc;
  s->z.zfree = PoolFree;
  s->z.opaque = Z_NULL;
  ResetOutput(s);
  int level = out->settings.mcb != nullptr && out->settings.image != nullptr ? GetFlateLevel(out->settings) : -1;
  if (deflateInit_(&s->z, level, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
    FreeFilterState(node);
    return FALSE;
  }
  return TRUE;
}

BOOL FlateWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  if (data == nullptr || length == 0) return TRUE;
  FlateState* s = FilterState<FlateState>(node);
  if (s->z.avail_out == 0 && !SendProduced(out, node, s)) return FALSE;
  s->z.next_in = data;
  s->z.avail_in = length;
  BOOL ok = TRUE;
  while (s->z.avail_in > 0) {
    int rc = deflate(&s->z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      ok = FALSE;
      break;
    }
    if (s->z.avail_out == 0 && !SendProduced(out, node, s)) {
      ok = FALSE;
      break;
    }
  }
  s->z.next_in = Z_NULL;
  s->z.avail_in = 0;
  return ok;
}

BOOL FlateFlush(CoreOutput* out, FilterNode* node) { return FlushDown(out, node); }

BOOL FlateClose(CoreOutput* out, FilterNode* node) {
  FlateState* s = FilterState<FlateState>(node);
  BOOL ok = s->z.avail_out > 0 || SendProduced(out, node, s);
  while (ok) {
    int rc = deflate(&s->z, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END) ok = FALSE;
    if (!SendProduced(out, node, s)) ok = FALSE;
    if (rc == Z_STREAM_END) break;
  }
  deflateEnd(&s->z);
  FreeFilterState(node);
  return ok;
}

const FilterOps kFlateOps = {FlateWrite, FlateInit, FlateFlush, FlateClose};

}  // namespace

const FilterOps& FlateFilterOps() { return kFlateOps; }

}  // namespace velq::pscore
