// Framed records in their 32 KB buffer.
#include "pscore/output/framed_records.h"

#include <cstdint>
#include <cstring>

#include "pscore/pool/core_pool.h"
#include "pscore/output/spool_output.h"

namespace velq::pscore {
namespace {

// Collects output as records, each a header followed by its data, in one buffer that FlushRecords
// sends to the printer. While there is a buffer, iHeader marks the open record and iWritePos the
// next free byte; WriteFramed appends to that record and raises the length stored in its header. A
// change of iDataType takes effect at the next write, which opens a new record, whereas
// StartRecord opens one at once. Without a buffer, WriteFramed sends its data directly.
void PutDword(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v & 0xFF);
  p[1] = static_cast<BYTE>((v >> 8) & 0xFF);
  p[2] = static_cast<BYTE>((v >> 16) & 0xFF);
  p[3] = static_cast<BYTE>((v >> 24) & 0xFF);
}

DWORD GetDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

void NewHeader(RecordBuffer& r, DWORD at, DWORD type, DWORD length) {
  BYTE* h = r.lpBuffer + at;
  PutDword(h + offsetof(FramedRecordHeader, type), type);
  PutDword(h + offsetof(FramedRecordHeader, length), length);
  PutDword(h + offsetof(FramedRecordHeader, magic), kRecordMagic);
  r.iHeader = at;
  r.iWritePos = at + kRecordHeaderSize;
}

void StartAfresh(RecordBuffer& r) { NewHeader(r, 0, r.iDataType, 0); }

DWORD HeaderType(const RecordBuffer& r) {
  return GetDword(r.lpBuffer + r.iHeader + offsetof(FramedRecordHeader, type));
}

void GrowRecord(RecordBuffer& r, DWORD by) {
  BYTE* len = r.lpBuffer + r.iHeader + offsetof(FramedRecordHeader, length);
  PutDword(len, GetDword(len) + by);
}

bool IsTextType(DWORD type) {
  return type == kRecordText || type == kRecordTextAfterList || type == kRecordTextAfterList17;
}

}  // namespace

void InitRecordBuffer(CoreOutput& out, BOOL framingWanted) {
  RecordBuffer& r = out.records;
  r = RecordBuffer{};
  r.iDataType = kRecordPostScript;
  r.fCopyShadowAfterRecord = TRUE;
  void* buffer = CoreHeapAlloc(kRecordBufferSize);
  // The record state stays valid without a buffer: cbSize is 0 and framing is off.
  if (buffer == nullptr) return;
  r.lpBuffer = static_cast<BYTE*>(buffer);
  r.cbSize = kRecordBufferSize;
  StartAfresh(r);
  r.fFraming = framingWanted ? TRUE : FALSE;
}

void FreeRecordBuffer(CoreOutput& out) {
  RecordBuffer& r = out.records;
  CoreHeapFree(r.lpBuffer);
  r.lpBuffer = nullptr;
  r.cbSize = 0;
  r.iHeader = 0;
  r.iWritePos = 0;
  r.iDataType = 0;
  r.fFraming = FALSE;
}

BOOL MoveRecordState(CoreOutput& newOut, CoreOutput& oldOut) {
  // The old buffer is sent first, so its data reaches the printer ahead of anything written
  // through newOut. A failure is only reported; the state moves all the same.
  const BOOL sent = FlushRecords(oldOut);
  RecordBuffer& to = newOut.records;
  const RecordBuffer& from = oldOut.records;
  to.fCopyShadowAfterRecord = from.fCopyShadowAfterRecord;
  to.iDataType = from.iDataType;
  // Framing needs a buffer to frame in; the new buffer starts with a header of the data type.
  to.fFraming = to.lpBuffer != nullptr ? from.fFraming : FALSE;
  if (to.lpBuffer != nullptr) StartAfresh(to);
  return sent;
}

DWORD WriteFramed(CoreOutput& out, DWORD length, const void* data) {
  RecordBuffer& r = out.records;
  if (r.lpBuffer == nullptr) return SendToPrinter(out, data, length) ? length : 0;
  // The sum is taken in 64 bits so that a large length cannot wrap. It includes one more header
  // because a change of type may add one before the data. After a flush no type check is needed,
  // since the fresh header already has the current type.
  if (uint64_t{length} + r.iWritePos + kRecordHeaderSize >= r.cbSize) {
    if (!FlushRecords(out)) return 0;
  } else if (HeaderType(r) != r.iDataType) {
    NewHeader(r, r.iWritePos, r.iDataType, 0);
  }
  // Either the room was checked above or the buffer has just been emptied down to one header, so
  // this test is enough for the copy.
  if (uint64_t{length} + kRecordHeaderSize <= r.cbSize) {
    if (length > 0) std::memcpy(r.lpBuffer + r.iWritePos, data, length);
    r.iWritePos += length;
    GrowRecord(r, length);
    return length;
  }
  // Too long for the buffer: a record of its own, straight through.
  BYTE header[kRecordHeaderSize];
  PutDword(header + offsetof(FramedRecordHeader, type), r.iDataType);
  PutDword(header + offsetof(FramedRecordHeader, length), length);
  PutDword(header + offsetof(FramedRecordHeader, magic), kRecordMagic);
  if (!SendToPrinter(out, header, kRecordHeaderSize)) return 0;
  return SendToPrinter(out, data, length) ? length : 0;
}

DWORD StartRecord(CoreOutput& out, DWORD type, INT length, const void* payload) {
  RecordBuffer& r = out.records;
  if (r.lpBuffer == nullptr) return 0;
  bool text = IsTextType(type);
  bool headerOnlyAllowed = type == kRecordPostScript || type == kRecordReserved;
  if (!headerOnlyAllowed && !r.fFraming) return 0;
  // The header's length is the payload that follows it: none without a payload.
  DWORD payloadLength = (text && length > 0 && payload != nullptr) ? static_cast<DWORD>(length) : 0;
  // A payload that cannot fit even in an empty buffer is refused, not split.
  if (payloadLength > r.cbSize - kRecordHeaderSize) return 0;
  DWORD need = kRecordHeaderSize + payloadLength;
  if (uint64_t{r.iWritePos} + need > r.cbSize) {
    // A failed flush is recorded by the printer path; the buffer starts afresh either way.
    FlushRecords(out);
    // The new header replaces the empty one that the flush has just written at the start.
    r.iWritePos = 0;
  }
  // A text type stores the number of bytes copied here; other types store the caller's length as
  // given, and nothing is copied.
  NewHeader(r, r.iWritePos, type, text ? payloadLength : static_cast<DWORD>(length));
  if (payloadLength > 0) {
    std::memcpy(r.lpBuffer + r.iWritePos, payload, payloadLength);
    r.iWritePos += payloadLength;
  }
  // Counts payload bytes only, so a header written on its own also gives 0.
  return payloadLength;
}

BOOL FlushRecords(CoreOutput& out) {
  RecordBuffer& r = out.records;
  if (r.lpBuffer == nullptr) return TRUE;
  // Without framing the send starts after the header at the front of the buffer, and a buffer
  // holding only that header gives a length of 0.
  DWORD from = r.fFraming ? 0 : kRecordHeaderSize;
  DWORD n = r.iWritePos > from ? r.iWritePos - from : 0;
  BOOL ok = SendToPrinter(out, r.lpBuffer + from, n);
  // The buffer restarts even when the send failed, so those bytes are not sent again.
  StartAfresh(r);
  return ok;
}

}  // namespace velq::pscore
