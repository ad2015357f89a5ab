// The object store: one hash table per object kind, keyed by the position of the defining record,
// and the re-play of a defining record that a reference reaches before its page is played.
#include <cstdlib>
#include <new>

#include "player/objects.h"

namespace velq::player {

namespace {

// The tables are statics of the program: only the player thread touches them.
HashTable* lpHashBrushes = nullptr;
// Each table stays null until CreatePlayerObject files the first object of its kind, so lookups
// have to accept a null table.
HashTable* lpHashPens = nullptr;
HashTable* lpHashFonts = nullptr;
HashTable* lpHashTTFData = nullptr;

// Re-plays under way: a pen's re-play may need its brush, nothing deeper.
int gReplayDepth = 0;
// A pen's re-play runs at depth 1 and its brush's at depth 2; a third is refused, which also stops
// records that refer to each other from recursing without end.
constexpr int kMaxReplayDepth = 2;

// Returns the address of the table pointer, so that callers can create the table or set it back to
// null.
HashTable** TableOf(int kind) {
  switch (kind) {
    case kObjBrush: return &lpHashBrushes;
    case kObjPen: return &lpHashPens;
    case kObjFont: return &lpHashFonts;
    case kObjTrueType: return &lpHashTTFData;
    default: return nullptr;
  }
}

// The GDI handles and blocks an object owns, then the object itself.
void ReleaseObject(int kind, void* object) {
  if (object == nullptr) return;
  if (kind == kObjBrush) {
    auto* b = static_cast<BrushObject*>(object);
    if (b->hBrush != nullptr) DeleteObject(static_cast<HGDIOBJ>(b->hBrush));
    if (b->hbmPattern != nullptr) DeleteObject(static_cast<HGDIOBJ>(b->hbmPattern));
  } else if (kind == kObjPen) {
    auto* p = static_cast<PenObject*>(object);
    if (p->hPen != nullptr) DeleteObject(static_cast<HGDIOBJ>(p->hPen));
    // The entry list and the font blocks below go back through std::free, so whoever fills them
    // has to take them from the malloc family.
    std::free(p->lpEntries);
  } else if (kind == kObjFont) {
    auto* f = static_cast<FontObject*>(object);
    if (f->hFont != nullptr) DeleteObject(static_cast<HGDIOBJ>(f->hFont));
    std::free(f->lpSubst);
    std::free(f->lpSubstData);
  } else if (kind == kObjTrueType) {
    // Runs before the block is freed, since the file names it works from are stored in the object.
    jfDeleteTTData(static_cast<TrueTypeObject*>(object));
  }
  std::free(object);
}

// Embedded TrueType falls to the default, so RetrieveJournalObject never re-plays a record for
// that kind.
bool AcceptsType(int kind, uint8_t type) {
  switch (kind) {
    case kObjBrush: return type == journal::JR_CREATEBRUSH;
    case kObjPen: return type == journal::JR_COSMETICPEN || type == journal::JR_GEOMETRICPEN;
    case kObjFont: return type == journal::JR_DFONT || type == journal::JR_FONT;
    default: return false;
  }
}

}  // namespace

HashTable* CreateHashTable(int buckets) {
  if (buckets <= 0) return nullptr;
  auto* t = new (std::nothrow) HashTable{buckets, nullptr, 0};
  if (t == nullptr) return nullptr;
  // The trailing parentheses zero the array; every chain has to start out null.
  t->buckets = new (std::nothrow) HashEntry*[static_cast<size_t>(buckets)]();
  if (t->buckets == nullptr) {
    delete t;
    return nullptr;
  }
  return t;
}

namespace {

// Spreads the entries over 2n + 1 buckets, each bucket keeping its entries' order; when the new
// array cannot be had the table stays as it is (slower, still right).
void Grow(HashTable* t) {
  constexpr int kMaxBuckets = 1 << 24;
  if (t->nBuckets >= kMaxBuckets) return;
  // Bucket counts run 31, 63, 127 and so on.
  const int n = 2 * t->nBuckets + 1;
  auto* buckets = new (std::nothrow) HashEntry*[static_cast<size_t>(n)]();
  // One tail pointer per new bucket lets entries be appended instead of pushed in front. AddEntry
  // puts the newest first and FindEntry takes the first match, so reversing a chain would bring an
  // older duplicate back to light.
  auto* tails = new (std::nothrow) HashEntry**[static_cast<size_t>(n)];
  if (buckets == nullptr || tails == nullptr) {
    delete[] buckets;
    delete[] tails;
    return;
  }
  for (int i = 0; i < n; ++i) tails[i] = &buckets[i];
  for (int i = 0; i < t->nBuckets; ++i) {
    for (HashEntry* e = t->buckets[i]; e != nullptr;) {
      // Read before e->next is cleared, or the rest of the old chain would be lost.
      HashEntry* next = e->next;
      HashEntry**& tail = tails[e->key % static_cast<DWORD>(n)];
      e->next = nullptr;
      *tail = e;
      tail = &e->next;
      e = next;
    }
  }
  delete[] tails;
  delete[] t->buckets;
  t->buckets = buckets;
  t->nBuckets = n;
}

}  // namespace

// Duplicates are not refused: a second entry under a key hides the first until DelEntry removes
// it. On failure the object still belongs to the caller.
BOOL AddEntry(HashTable* t, DWORD key, void* object) {
  if (t == nullptr) return FALSE;
  HashEntry*& head = t->buckets[key % static_cast<DWORD>(t->nBuckets)];
  auto* e = new (std::nothrow) HashEntry{key, object, head};
  if (e == nullptr) return FALSE;
  head = e;
  // With 31 buckets the 125th entry triggers the growth. Grow frees the array that head refers
  // into, so head must not be used after it.
  if (++t->nEntries > kHashLoad * static_cast<size_t>(t->nBuckets)) Grow(t);
  return TRUE;
}

void* FindEntry(const HashTable* t, DWORD key) {
  if (t == nullptr) return nullptr;
  for (HashEntry* e = t->buckets[key % static_cast<DWORD>(t->nBuckets)]; e != nullptr; e = e->next)
    if (e->key == key) return e->object;
  return nullptr;
}

// link is the address of the pointer that leads to the entry, so the head of a chain and its
// middle are unlinked alike. Only the first match goes, and its object passes to the caller.
void* DelEntry(HashTable* t, DWORD key) {
  if (t == nullptr) return nullptr;
  for (HashEntry** link = &t->buckets[key % static_cast<DWORD>(t->nBuckets)]; *link != nullptr;
       link = &(*link)->next) {
    HashEntry* e = *link;
    if (e->key != key) continue;
    *link = e->next;
    void* object = e->object;
    delete e;
    --t->nEntries;
    return object;
  }
  return nullptr;
}

void FreeHashTable(HashTable* t, int kind) {
  if (t == nullptr) return;
  for (int i = 0; i < t->nBuckets; ++i) {
    for (HashEntry* e = t->buckets[i]; e != nullptr;) {
      HashEntry* next = e->next;
      ReleaseObject(kind, e->object);
      delete e;
      e = next;
    }
  }
  delete[] t->buckets;
  delete t;
}

// The table keeps ownership and the caller gets a borrowed pointer. The memory comes from calloc
// and no constructor runs, so object types have to be valid when filled with zeros.
void* CreatePlayerObject(int kind, DWORD key, size_t size) {
  HashTable** table = TableOf(kind);
  if (table == nullptr || size == 0) return nullptr;
  if (*table == nullptr && (*table = CreateHashTable(kHashBuckets)) == nullptr) return nullptr;
  void* object = std::calloc(1, size);
  if (object == nullptr) return nullptr;
  if (!AddEntry(*table, key, object)) {
    // The object was never filed, so nothing else would free it.
    std::free(object);
    return nullptr;
  }
  return object;
}

void* GetPlayerObject(int kind, DWORD key) {
  HashTable** table = TableOf(kind);
  return table != nullptr ? FindEntry(*table, key) : nullptr;
}

// The keys are a copy in bucket order, not journal order, so a caller may remove objects while
// going through them.
std::vector<DWORD> PlayerObjectKeys(int kind) {
  std::vector<DWORD> keys;
  HashTable** table = TableOf(kind);
  if (table == nullptr || *table == nullptr) return keys;
  for (int i = 0; i < (*table)->nBuckets; ++i)
    for (HashEntry* e = (*table)->buckets[i]; e != nullptr; e = e->next) keys.push_back(e->key);
  return keys;
}

// Frees only the object's own block, unlike FreeHashTable. GDI handles and blocks it owns have to
// be released first or they leak. An unknown key does nothing.
void RemovePlayerObject(int kind, DWORD key) {
  HashTable** table = TableOf(kind);
  if (table == nullptr) return;
  std::free(DelEntry(*table, key));
}

void CleanUpHashTables(PlayerGlobals*) {
  for (int kind = kObjBrush; kind <= kObjTrueType; ++kind) {
    HashTable** table = TableOf(kind);
    FreeHashTable(*table, kind);
    *table = nullptr;
  }
  gReplayDepth = 0;
}

void* RetrieveJournalObject(PlayerGlobals* g, DWORD key, int kind) {
  const uint64_t summary = g->journal.trailer.summaryPos;
  // Keys are journal positions, and pages end where the summary begins, so a key equal to the
  // summary position is refused too.
  if (key >= summary) {
    Fail(g, 1, "object.reference: " + std::to_string(key) + " lies outside the journal's pages");
    return nullptr;
  }
  // Checked before the counter rises, so this failure leaves the depth unchanged.
  if (gReplayDepth >= kMaxReplayDepth) {
    Fail(g, 1, "object.reference: a re-play needs another re-play, at " + std::to_string(key));
    return nullptr;
  }
  // The record loop's place; the handlers read only the record they are given.
  const uint64_t pos = g->qwRecordPos, limit = g->qwRecordLimit;
  // There is no return between here and the matching decrement, so every outcome restores the
  // depth and the record loop's place. Keep it so when adding cases.
  ++gReplayDepth;
  void* object = nullptr;
  journal::Record r;
  const journal::ParseContext ctx{g->journal.bytes,
                                  g->journal.trailer.bitmapListPos != 0 ? &g->journal.bitmapSizes : nullptr};
  journal::ParseError e;
  if (!journal::ParseRecord(ctx, key, summary, r, &e)) {
    FailParse(g, e);
  } else if (!AcceptsType(kind, r.type)) {
    FailAt(g, 1, "object.type: the reference leads to record type " + std::to_string(r.type), key);
  } else {
    int32_t result = 1;
    if (kind == kObjBrush) result = CreateBrushRecord(g, r);
    else if (kind == kObjPen) result = CreatePenRecord(g, r);
    else if (kind == kObjFont) result = CreateDFontRecord(g, r);
    else FailAt(g, 1, "object.kind: no record defines this kind", key);
    if (result == 0 && g->iError == 0) {
      // The handler files the object itself under the id it reads from the record. Looking it up
      // by key therefore also proves that the id equals the record's position.
      object = GetPlayerObject(kind, key);
      if (object == nullptr) FailAt(g, 1, "object.id: the record at the reference defines another id", key);
    }
  }
  --gReplayDepth;
  g->qwRecordPos = pos;
  g->qwRecordLimit = limit;
  return g->iError == 0 ? object : nullptr;
}

// ---- Caches ----

namespace {

// Embedded TrueType faces have no cache, so the cache functions do nothing for them.
ObjectCache* CacheOf(PlayerGlobals* g, int kind) {
  switch (kind) {
    case kObjBrush: return &g->BrushCache;
    case kObjPen: return &g->PenCache;
    case kObjFont: return &g->FontCache;
    default: return nullptr;
  }
}

}  // namespace

void InitMRUCaches(PlayerGlobals* g) {
  for (ObjectCache* c : {&g->BrushCache, &g->FontCache, &g->PenCache}) {
    *c = {};
    c->entries[1] = kCacheCapacity;
  }
}

// With five ids A B C D E, inserting F evicts E and leaves F A B C D. An id already present would
// be listed twice; RefreshMRUObject is the one that moves it.
void InsertMRUObject(PlayerGlobals* g, int kind, DWORD id) {
  ObjectCache* c = CacheOf(g, kind);
  if (c == nullptr) return;
  // A capacity of zero or above the array's room is reset, which keeps the shift below within the
  // array.
  if (c->entries[1] == 0 || c->entries[1] > kCacheCapacity) c->entries[1] = kCacheCapacity;
  if (c->entries[0] >= c->entries[1]) FreeMRUSlot(g, kind);
  DWORD* ids = c->entries + 2;
  // Runs from the end down so that no id is overwritten before it has moved.
  for (DWORD i = c->entries[0]; i > 0; --i) ids[i] = ids[i - 1];
  ids[0] = id;
  c->entries[0] += 1;
}

// For 7 3 9, refreshing 9 gives 9 7 3; an id that is not listed changes nothing.
void RefreshMRUObject(PlayerGlobals* g, int kind, DWORD id) {
  ObjectCache* c = CacheOf(g, kind);
  if (c == nullptr) return;
  DWORD* ids = c->entries + 2;
  for (DWORD i = 0; i < c->entries[0]; ++i) {
    if (ids[i] != id) continue;
    for (; i > 0; --i) ids[i] = ids[i - 1];
    ids[0] = id;
    return;
  }
}

void FreeMRUSlot(PlayerGlobals* g, int kind) {
  ObjectCache* c = CacheOf(g, kind);
  if (c == nullptr || c->entries[0] == 0) return;
  // The last id is the least recently used. It leaves the count before its object is looked up, so
  // the slot is freed even when the object is gone.
  const DWORD id = c->entries[2 + c->entries[0] - 1];
  c->entries[0] -= 1;
  if (kind == kObjBrush) {
    auto* b = static_cast<BrushObject*>(GetPlayerObject(kObjBrush, id));
    if (b == nullptr) return;
    if (b->lb.lbStyle == BS_PATTERN) {
      jfDeleteBrush(id);  // re-played from the journal when it is needed again
    } else if (b->hBrush != nullptr) {
      DeleteObject(static_cast<HGDIOBJ>(b->hBrush));
      // The object stays filed with a null handle, which marks it as not realised; the pen below
      // is treated the same way.
      b->hBrush = nullptr;
    }
  } else if (kind == kObjPen) {
    auto* p = static_cast<PenObject*>(GetPlayerObject(kObjPen, id));
    if (p != nullptr && p->hPen != nullptr) {
      DeleteObject(static_cast<HGDIOBJ>(p->hPen));
      p->hPen = nullptr;
    }
  } else if (kind == kObjFont) {
    jfFreeFont(static_cast<FontObject*>(GetPlayerObject(kObjFont, id)));
  }
}

// Removes whole objects, not just handles, but only those listed in the caches; the rest stay
// filed until CleanUpHashTables.
void DeleteMRUObjects(PlayerGlobals* g) {
  for (DWORD i = 0; i < g->BrushCache.entries[0] && i < kCacheCapacity; ++i) jfDeleteBrush(g->BrushCache.entries[2 + i]);
  for (DWORD i = 0; i < g->PenCache.entries[0] && i < kCacheCapacity; ++i) jfDeletePen(g->PenCache.entries[2 + i]);
  for (DWORD i = 0; i < g->FontCache.entries[0] && i < kCacheCapacity; ++i) jfDeleteFont(g->FontCache.entries[2 + i]);
  // The delete functions receive only an id and no globals, so the counts are cleared here.
  g->BrushCache.entries[0] = g->PenCache.entries[0] = g->FontCache.entries[0] = 0;
}

}  // namespace velq::player
