// Object hash tables over the module's pool.
#include "finishing/core/jf_hash.h"

#include <cstring>

#include "pscore/pool/core_pool.h"

namespace velq::finishing {
namespace {

// Keeps DWORD values under DWORD keys in chained buckets, one table per kind. Slot gives
// HashInsert the place of a table pointer so that a missing table can be created there, while
// TableOf gives the searches the table itself, and a missing one reads as no match. HashInsert
// does not look for an equal key, so a caller that wants one item per key has to search first.
// FreeFontTables ends the cycle and leaves the set ready to be filled again.
JfHashTable** Slot(JfHashTables* tables, INT kind) {
  switch (kind) {
    case JF_HASH_FONT: return &tables->lpFontTable;
    case JF_HASH_FONT_NOID: return &tables->lpFontTableNoId;
    case JF_HASH_ESCSUPPORT: return &tables->lpEscSupportTable;
    default: return nullptr;
  }
}

const JfHashTable* TableOf(const JfHashTables* tables, INT kind) {
  if (tables == nullptr) return nullptr;
  switch (kind) {
    case JF_HASH_FONT: return tables->lpFontTable;
    case JF_HASH_FONT_NOID: return tables->lpFontTableNoId;
    case JF_HASH_ESCSUPPORT: return tables->lpEscSupportTable;
    default: return nullptr;
  }
}

}  // namespace

JfHashTable* CreateObjectHashTable(DWORD buckets) {
  // A table without buckets would make the key % dwBuckets of the searches divide by zero.
  if (buckets == 0) return nullptr;
  auto* t = static_cast<JfHashTable*>(CoreHeapAlloc(sizeof(JfHashTable)));
  if (t == nullptr) return nullptr;
  const size_t bytes = static_cast<size_t>(buckets) * sizeof(JfHashItem*);
  t->lpBuckets = static_cast<JfHashItem**>(CoreHeapAlloc(bytes));
  if (t->lpBuckets == nullptr) {
    CoreHeapFree(t);
    return nullptr;
  }
  // Every walk along a bucket stops at a null pointer, so the buckets must be cleared before the
  // table is used.
  std::memset(static_cast<void*>(t->lpBuckets), 0, bytes);
  t->dwBuckets = buckets;
  return t;
}

void DestroyHashTable(JfHashTable* table) {
  if (table == nullptr) return;
  for (DWORD b = 0; b < table->dwBuckets; ++b) {
    for (JfHashItem* item = table->lpBuckets[b]; item != nullptr;) {
      // The link is read before the item that holds it is freed.
      JfHashItem* next = item->lpNext;
      CoreHeapFree(item->lpData);
      CoreHeapFree(item);
      item = next;
    }
  }
  CoreHeapFree(static_cast<void*>(table->lpBuckets));
  CoreHeapFree(table);
}

BOOL HashInsert(JfHashTables* tables, DWORD key, DWORD value, INT kind) {
  JfHashTable** slot = tables != nullptr ? Slot(tables, kind) : nullptr;
  if (slot == nullptr) return FALSE;
  if (*slot == nullptr) {
    *slot = CreateObjectHashTable(JF_HASH_BUCKETS);
    if (*slot == nullptr) return FALSE;
  }
  auto* item = static_cast<JfHashItem*>(CoreHeapAlloc(sizeof(JfHashItem)));
  // A table created just above stays in its slot, empty, and serves the next insert.
  if (item == nullptr) return FALSE;
  // A reference to the bucket itself, so that assigning it relinks the chain: key 100 falls in
  // bucket 11 (100 % 89).
  JfHashItem*& head = (*slot)->lpBuckets[key % (*slot)->dwBuckets];
  *item = JfHashItem{key, nullptr, value, head};
  head = item;
  return TRUE;
}

JfHashItem* HashFind(const JfHashTables* tables, DWORD key, INT kind) {
  const JfHashTable* t = TableOf(tables, kind);
  if (t == nullptr) return nullptr;
  for (JfHashItem* item = t->lpBuckets[key % t->dwBuckets]; item != nullptr; item = item->lpNext) {
    if (item->dwKey == key) return item;
  }
  return nullptr;
}

DWORD HashLookup(const JfHashTables* tables, DWORD key, INT kind) {
  const JfHashItem* item = HashFind(tables, key, kind);
  // A stored 0 looks the same as a missing key here; HashFind tells them apart.
  return item != nullptr ? item->dwValue : 0;
}

void FreeFontTables(JfHashTables* tables) {
  if (tables == nullptr) return;
  DestroyHashTable(tables->lpFontTable);
  DestroyHashTable(tables->lpFontTableNoId);
  DestroyHashTable(tables->lpEscSupportTable);
  *tables = JfHashTables{};
}

}  // namespace velq::finishing
