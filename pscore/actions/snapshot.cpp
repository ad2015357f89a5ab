// The settings snapshot stack with shared nodes.
#include "pscore/actions/snapshot.h"

#include <cstring>

#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"

namespace velq::pscore {
namespace {

// The length is read afresh at each call, so iDevmodeSize must stay the same while nodes exist; a
// larger one would make compares run past a node's block.
size_t DataSize(const PDEV* pdev) { return static_cast<size_t>(pdev->header.iDevmodeSize); }

SnapshotNode* FindNode(const PDEV* pdev, const void* settings) {
  for (SnapshotNode* n = pdev->snapshots.lpHead; n != nullptr; n = n->lpNext) {
    if (std::memcmp(SnapshotData(n), settings, DataSize(pdev)) == 0) return n;
  }
  return nullptr;
}

// The new node is already linked but has a use count of 0; the caller must count its entry.
SnapshotNode* NewNode(PDEV* pdev, const void* settings) {
  const size_t size = sizeof(SnapshotNode) + DataSize(pdev);
  auto* node = static_cast<SnapshotNode*>(CoreHeapAlloc(size));
  if (node == nullptr) return nullptr;
  node->iUseCount = 0;
  node->lpPrevious = nullptr;
  node->lpNext = pdev->snapshots.lpHead;
  std::memcpy(SnapshotData(node), settings, DataSize(pdev));
  if (node->lpNext != nullptr) node->lpNext->lpPrevious = node;
  pdev->snapshots.lpHead = node;
  return node;
}

void Unlink(PDEV* pdev, SnapshotNode* node) {
  if (node->lpPrevious != nullptr) {
    node->lpPrevious->lpNext = node->lpNext;
  } else {
    pdev->snapshots.lpHead = node->lpNext;
  }
  if (node->lpNext != nullptr) node->lpNext->lpPrevious = node->lpPrevious;
  CoreHeapFree(node);
}

// The old array is released only after the copy, so a failed allocation leaves the stack as it
// was.
bool GrowEntries(SnapshotStack& st) {
  const size_t capacity = static_cast<size_t>(st.iCapacity) + kSnapshotGrowth;
  auto* entries = static_cast<SnapshotNode**>(CoreHeapAlloc(capacity * sizeof(SnapshotNode*)));
  if (entries == nullptr) return false;
  if (st.iCount > 0) std::memcpy(entries, st.lpEntries, static_cast<size_t>(st.iCount) * sizeof(SnapshotNode*));
  CoreHeapFree(st.lpEntries);
  st.lpEntries = entries;
  st.iCapacity = static_cast<INT>(capacity);
  return true;
}

}  // namespace

BOOL PushSnapshot(PDEV* pdev, const void* settings) {
  SnapshotStack& st = pdev->snapshots;
  // Growing first means that nothing can fail once a node is made, so no node stays listed without
  // an entry.
  if (st.iCount == st.iCapacity && !GrowEntries(st)) return FALSE;
  SnapshotNode* node = FindNode(pdev, settings);
  if (node == nullptr) node = NewNode(pdev, settings);
  if (node == nullptr) return FALSE;
  ++node->iUseCount;
  st.lpEntries[st.iCount++] = node;
  return TRUE;
}

// The pointer leads into the shared node: a write through it shows in every entry with that node,
// and it dies with the last of them.
BYTE* GetSnapshot(PDEV* pdev, INT n) {
  SnapshotStack& st = pdev->snapshots;
  if (st.iCount == 0 || n > st.iCount) return nullptr;
  const INT index = n < 1 ? st.iCount - 1 : n - 1;
  return SnapshotData(st.lpEntries[index]);
}

void DropSnapshot(PDEV* pdev, INT n) {
  SnapshotStack& st = pdev->snapshots;
  if (st.iCount == 0 || n > st.iCount) return;
  const INT index = n <= 0 ? st.iCount - 1 : n - 1;
  SnapshotNode* node = st.lpEntries[index];
  // Entries above the gap move down and are renumbered: dropping 2 of 4 turns entry 3 into entry
  // 2.
  for (INT i = index; i + 1 < st.iCount; ++i) st.lpEntries[i] = st.lpEntries[i + 1];
  --st.iCount;
  if (--node->iUseCount == 0) Unlink(pdev, node);
}

// The new stack is emptied first, so the two PDEVs must differ. A failed push leaves the entries
// copied so far.
BOOL CopySnapshots(PDEV* newPdev, const PDEV* oldPdev) {
  FreeSnapshots(newPdev);
  if (newPdev->header.iDevmodeSize != oldPdev->header.iDevmodeSize) return oldPdev->snapshots.iCount == 0;
  for (INT i = 0; i < oldPdev->snapshots.iCount; ++i) {
    if (!PushSnapshot(newPdev, SnapshotData(oldPdev->snapshots.lpEntries[i]))) return FALSE;
  }
  return TRUE;
}

void FreeSnapshots(PDEV* pdev) {
  SnapshotStack& st = pdev->snapshots;
  while (st.lpHead != nullptr) Unlink(pdev, st.lpHead);
  CoreHeapFree(st.lpEntries);
  // With count and capacity both 0, the next push allocates a new array.
  st = SnapshotStack{};
}

}  // namespace velq::pscore
