// The settings snapshot stack of a PDEV: copies of a settings image pushed and dropped by the
// framed-record opcode of the action lists. Entries with identical bytes share one node; a node
// counts the stack entries that point to it and is freed with its last one.
#pragma once

#include "platform/base/types.h"

namespace velq::pscore {

struct PDEV;

// A node; its iDevmodeSize bytes of settings follow it in the same block.
struct SnapshotNode {
  INT iUseCount;
  SnapshotNode* lpNext;
  SnapshotNode* lpPrevious;
};
inline BYTE* SnapshotData(SnapshotNode* node) { return reinterpret_cast<BYTE*>(node + 1); }

struct SnapshotStack {
  INT iCapacity;            // entries the array holds (it grows by 25)
  INT iCount;
  SnapshotNode** lpEntries;
  SnapshotNode* lpHead;     // every node, newest first
};

constexpr INT kSnapshotGrowth = 25;

// Pushes a copy of iDevmodeSize bytes of settings; FALSE (nothing pushed) when the pool has no
// room for the node or the array.
BOOL PushSnapshot(PDEV* pdev, const void* settings);
// Entry n counted from 1 at the bottom; the top for n < 1; NULL when n exceeds the count.
BYTE* GetSnapshot(PDEV* pdev, INT n);
// Removes entry n (the top for n <= 0); nothing when n exceeds the count.
void DropSnapshot(PDEV* pdev, INT n);
// Rebuilds the new PDEV's stack with the old one's entries in order (the contents are copied).
BOOL CopySnapshots(PDEV* newPdev, const PDEV* oldPdev);
void FreeSnapshots(PDEV* pdev);

}  // namespace velq::pscore
