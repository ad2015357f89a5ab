// The DCT compressor: baseline JPEG through libjpeg (the IJG 62 interface), with the core's own
// destination manager, which writes below the filter, and its own error manager.
//
// libjpeg's error exit must not return. Ours jumps back (longjmp) to the guard around the library
// call in progress; the guards below are the only frames that call into libjpeg, and neither they
// nor the callbacks that libjpeg calls hold objects with destructors. An error makes the filter
// refuse every further write, and close then skips jpeg_finish_compress.
//
// Writes hold whole rows: each row goes to jpeg_write_scanlines on its own; bytes left over (less
// than a row, or rows beyond the image) are an error. libjpeg allocates through its own memory
// manager; the destination buffer comes from the compressor's image pool.
#include "pscore/output/filter_dct.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
// jpeglib.h before jerror.h, which uses its types.
#include <jerror.h>

#include <csetjmp>

#include "pscore/output/filter_common.h"
#include "pscore/output/filter_encoders.h"

static_assert(JPEG_LIB_VERSION == 62, "the core drives the IJG 62 interface");

namespace velq::pscore {
namespace {

constexpr size_t kDestinationSize = 4096;

struct DctErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf guard;
};

struct DctDestination {
  jpeg_destination_mgr pub;
  CoreOutput* out;
  FilterNode* node;
  JOCTET* buffer;
};

struct DctState {
  jpeg_compress_struct cinfo;
  DctErrorManager error;
  DctDestination destination;
  DWORD rowLength;
  DWORD height;
  DWORD rowsWritten;
  BOOL failed;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<DctErrorManager*>(cinfo->err);
  std::longjmp(e->guard, 1);
}

DctDestination* Destination(j_compress_ptr cinfo) { return reinterpret_cast<DctDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
  DctDestination* d = Destination(cinfo);
  d->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestinationSize));
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kDestinationSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  DctDestination* d = Destination(cinfo);
  if (!WriteDown(d->out, d->node, d->buffer, static_cast<DWORD>(kDestinationSize))) ERREXIT(cinfo, JERR_FILE_WRITE);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kDestinationSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  DctDestination* d = Destination(cinfo);
  DWORD filled = static_cast<DWORD>(kDestinationSize - d->pub.free_in_buffer);
  if (filled > 0 && !WriteDown(d->out, d->node, d->buffer, filled)) ERREXIT(cinfo, JERR_FILE_WRITE);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kDestinationSize;
}

// The guards: false when libjpeg raised an error during the call.
bool GuardedCreate(DctState* s) {
  if (setjmp(s->error.guard) != 0) return false;
  jpeg_CreateCompress(&s->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  return true;
}

bool GuardedStart(DctState* s, const DctParams* p) {
  if (setjmp(s->error.guard) != 0) return false;
  j_compress_ptr c = &s->cinfo;
  c->dest = &s->destination.pub;
  c->image_width = static_cast<JDIMENSION>(p->width);
  c->image_height = static_cast<JDIMENSION>(p->height);
  c->input_components = p->colour ? 3 : 1;
  c->in_color_space = !p->colour ? JCS_GRAYSCALE : p->blueFirst ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, p->quality, TRUE);
  c->dct_method = p->fastDct ? JDCT_IFAST : JDCT_ISLOW;
  c->smoothing_factor = p->smoothing;
  c->write_Adobe_marker = TRUE;
  jpeg_start_compress(c, TRUE);
  return true;
}

bool GuardedWriteRow(DctState* s, const BYTE* row) {
  if (setjmp(s->error.guard) != 0) return false;
  JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
  return jpeg_write_scanlines(&s->cinfo, rows, 1) == 1;
}

bool GuardedFinish(DctState* s) {
  if (setjmp(s->error.guard) != 0) return false;
  jpeg_finish_compress(&s->cinfo);
  return true;
}

BOOL DctInit(CoreOutput* out, FilterNode* node, const void* params) {
  const auto* p = static_cast<const DctParams*>(params);
  if (p == nullptr || p->width <= 0 || p->height <= 0) return FALSE;
  DctState* s = NewFilterState<DctState>(node);
  if (s == nullptr) return FALSE;
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = ErrorExit;
  s->destination.pub.init_destination = InitDestination;
  s->destination.pub.empty_output_buffer = EmptyOutputBuffer;
  s->destination.pub.term_destination = TermDestination;
  s->destination.out = out;
  s->destination.node = node;
  bool started = GuardedCreate(s) && GuardedStart(s, p);
  if (!started) {
    // Safe on a compressor whose creation failed part-way: the structure starts zeroed.
    jpeg_destroy_compress(&s->cinfo);
    FreeFilterState(node);
    return FALSE;
  }
  s->rowLength = static_cast<DWORD>(p->width) * (p->colour ? 3u : 1u);
  s->height = static_cast<DWORD>(p->height);
  return TRUE;
}

BOOL DctWrite(CoreOutput* out, FilterNode* node, const BYTE* data, DWORD length) {
  DctState* s = FilterState<DctState>(node);
  if (s->failed) return FALSE;
  if (data == nullptr || length == 0) return TRUE;
  s->destination.out = out;
  while (length >= s->rowLength && s->rowsWritten < s->height) {
    if (!GuardedWriteRow(s, data)) {
      s->failed = TRUE;
      return FALSE;
    }
    ++s->rowsWritten;
    data += s->rowLength;
    length -= s->rowLength;
  }
  if (length != 0) {
    s->failed = TRUE;
    return FALSE;
  }
  return TRUE;
}

BOOL DctFlush(CoreOutput* out, FilterNode* node) { return FlushDown(out, node); }

BOOL DctClose(CoreOutput* out, FilterNode* node) {
  DctState* s = FilterState<DctState>(node);
  s->destination.out = out;
  BOOL ok = !s->failed && s->rowsWritten == s->height;
  if (ok && !GuardedFinish(s)) ok = FALSE;
  jpeg_destroy_compress(&s->cinfo);
  FreeFilterState(node);
  return ok;
}

const FilterOps kDctOps = {DctWrite, DctInit, DctFlush, DctClose};

}  // namespace

const FilterOps& DctFilterOps() { return kDctOps; }

}  // namespace velq::pscore
