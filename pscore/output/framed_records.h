// Framed records: the output cut into records {type, length, 0xADD1} + payload, collected in a
// 32 KB pool buffer and sent whole through the printer path. Framing is on when the model names a
// spool plug-in and its framing condition holds; otherwise only records of types 14 and 15 can
// be started, and a flush sends the buffer without its leading header.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "pscore/output/output_record.h"

namespace velq::pscore {

constexpr DWORD kRecordBufferSize = 32768;
constexpr DWORD kRecordMagic = 0xADD1;

// Record types.
constexpr DWORD kRecordText = 0;              // UTF-16 text with its terminating zero
constexpr DWORD kRecordSnapshotPushed = 1;    // header only
constexpr DWORD kRecordPageBreak = 2;         // header only
constexpr DWORD kRecordSnapshotDropped = 3;   // the length field carries the snapshot number
constexpr DWORD kRecordSnapshotPlayed = 4;    // the length field carries the snapshot number
constexpr DWORD kRecordTextAfterList = 5;     // UTF-16 text
constexpr DWORD kRecordPostScript = 14;       // PostScript data
constexpr DWORD kRecordReserved = 15;         // header only, the core's own use
constexpr DWORD kRecordTextAfterList17 = 17;  // UTF-16 text

// The wire form of a record header; every field little-endian.
struct FramedRecordHeader {
  DWORD type;
  DWORD length;  // payload bytes (types 3 and 4: the snapshot number, no payload)
  DWORD magic;   // 0xADD1
};
static_assert(offsetof(FramedRecordHeader, type) == 0);
static_assert(offsetof(FramedRecordHeader, length) == 4);
static_assert(offsetof(FramedRecordHeader, magic) == 8);
static_assert(sizeof(FramedRecordHeader) == 12);
constexpr DWORD kRecordHeaderSize = sizeof(FramedRecordHeader);

// At PDEV creation: the buffer from the pool (framing stays off when there is none), a fresh
// type-14 header at its start, fCopyShadowAfterRecord set; framing as the model asks.
void InitRecordBuffer(CoreOutput& out, BOOL framingWanted);
// Frees the buffer and clears the record state.
void FreeRecordBuffer(CoreOutput& out);
// At a reset during a document: the old output's buffer is flushed, then the framing flag, the
// current data type and fCopyShadowAfterRecord go to the new output, which keeps its own buffer.
// FALSE when the flush did not reach the printer.
BOOL MoveRecordState(CoreOutput& newOut, CoreOutput& oldOut);

// The framed path of the sink: appends PostScript bytes to the current type-14 record, flushing
// the buffer first when they and a further header would reach its end; bytes that do not fit
// behind one header go out as a record of their own. Returns the length, or 0 on failure.
DWORD WriteFramed(CoreOutput& out, DWORD length, const void* data);
// Starts a record; returns the payload bytes copied (types 0, 5 and 17 only). A text record whose
// payload cannot fit in the buffer even after a flush is refused (0, nothing written).
DWORD StartRecord(CoreOutput& out, DWORD type, INT length, const void* payload);
// Sends the buffer from its start to the write position and starts afresh with an empty type-14
// header. With framing an empty buffer still sends its header (a type-14 record of length 0).
BOOL FlushRecords(CoreOutput& out);

}  // namespace velq::pscore
