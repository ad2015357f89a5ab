// The object hash tables of a recording document: which font records and escape answers it has
// already written. Tables of 89 buckets, made on the first insert of their kind; an insert puts the
// item at the head of its bucket, so the newest of equal keys is found first. Memory comes from the
// module's pool.
#pragma once

#include "platform/base/types.h"

namespace velq::finishing {

#define JF_HASH_BUCKETS 89

// Kinds.
#define JF_HASH_FONT 3        // the FONTOBJ's iUniq -> font id
#define JF_HASH_FONT_NOID 4   // font id -> font id
#define JF_HASH_ESCSUPPORT 5  // escape number -> the supported answer

struct JfHashItem {
  DWORD dwKey;
  void* lpData;  // owned by the item, freed with it
  DWORD dwValue;
  JfHashItem* lpNext;
};

struct JfHashTable {
  JfHashItem** lpBuckets;
  DWORD dwBuckets;
};

// The three tables of a document (kept in the job-finishing state).
struct JfHashTables {
  JfHashTable* lpFontTable;
  JfHashTable* lpFontTableNoId;
  JfHashTable* lpEscSupportTable;
};

// NULL when the pool has no room or for 0 buckets.
JfHashTable* CreateObjectHashTable(DWORD buckets);
void DestroyHashTable(JfHashTable* table);
// FALSE for an unknown kind or when the table or the item cannot be allocated (an allocation
// error of the record being written).
BOOL HashInsert(JfHashTables* tables, DWORD key, DWORD value, INT kind);
JfHashItem* HashFind(const JfHashTables* tables, DWORD key, INT kind);
// The item's value, 0 when there is none.
DWORD HashLookup(const JfHashTables* tables, DWORD key, INT kind);
// Destroys the three tables and clears their pointers.
void FreeFontTables(JfHashTables* tables);

}  // namespace velq::finishing
