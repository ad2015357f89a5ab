// The parsed and checked directory of a resource blob, and the lookups in it.
#include "platform/resource/internal/resource_directory.h"

#include <algorithm>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/kernel/internal/module_record.h"
#include "platform/kernel/module.h"
#include "platform/resource/blob_format.h"

namespace velq::plat {

namespace rsrc = velq::rsrc;

namespace {

int Compare(const ResourceKey& a, const ResourceKey& b) {
  return rsrc::CompareKeys(a.isName, a.id, a.name.data(), a.name.size(), b.isName, b.id, b.name.data(), b.name.size());
}

// The one order of the directory: Parse insists on it, and the binary searches in Find depend on
// it.
int CompareEntries(const ResourceEntry& a, const ResourceEntry& b) {
  if (int c = Compare(a.type, b.type)) return c;
  if (int c = Compare(a.name, b.name)) return c;
  return a.language < b.language ? -1 : (a.language > b.language ? 1 : 0);
}

// Bounds as offsets from the start of the blob, with the ends exclusive. They are 64 bits wide so
// that sums of 32-bit header fields cannot wrap.
struct Layout {
  const uint8_t* blob;
  uint64_t blobSize, namesBegin, namesEnd, dataBegin;
};

// Decodes a key field, false when it is malformed. 0x00000010 is the id 16; 0x80000040 is the name
// at offset 64, and with a count of 3 there, its characters end at 64 + 2 + 6 = 72, which must not
// pass namesEnd. Values from 0x10000 to 0x7FFFFFFF are neither and are refused.
bool ReadKey(const Layout& l, uint32_t v, ResourceKey* key) {
  if (!(v & rsrc::kKeyIsName)) {
    if (v > 0xFFFF) return false;
    key->isName = false;
    key->id = static_cast<uint16_t>(v);
    return true;
  }
  uint64_t at = v & ~rsrc::kKeyIsName;
  if (at < l.namesBegin || at % 2 != 0 || at + 2 > l.namesEnd) return false;
  uint16_t n = rsrc::ReadU16(l.blob + at);
  // An empty name is refused as well.
  if (n == 0 || at + 2 + 2 * uint64_t{n} > l.namesEnd) return false;
  key->isName = true;
  key->name.resize(n);
  for (uint16_t i = 0; i < n; ++i) key->name[i] = static_cast<char16_t>(rsrc::ReadU16(l.blob + at + 2 + 2 * i));
  return true;
}

}  // namespace

std::shared_ptr<const ResourceDirectory> ResourceDirectory::Parse(const uint8_t* blob, size_t size) {
  using namespace rsrc;
  // Field reads work at any address, but the 4-byte alignment of the blob together with that of
  // each data offset makes every data pointer DWORD-aligned.
  if (!blob || size < kHeaderSize || reinterpret_cast<uintptr_t>(blob) % 4 != 0) return nullptr;
  if (ReadU32(blob + hdr::kMagic) != kBlobMagic || ReadU16(blob + hdr::kVersion) != kBlobVersion ||
      ReadU16(blob + hdr::kHeaderSize) != kHeaderSize) {
    return nullptr;
  }
  Layout l{blob, ReadU32(blob + hdr::kBlobSize), 0, 0, 0};
  const uint64_t count = ReadU32(blob + hdr::kEntryCount);
  const uint64_t entries = ReadU32(blob + hdr::kEntriesOffset);
  l.namesBegin = ReadU32(blob + hdr::kNamesOffset);
  l.namesEnd = l.namesBegin + ReadU32(blob + hdr::kNamesSize);
  l.dataBegin = ReadU32(blob + hdr::kDataOffset);
  if (l.blobSize < kHeaderSize || l.blobSize > size) return nullptr;
  // The areas must follow one another: header, entries, names, data. This also bounds count before
  // the reserve below: 3 entries at offset 32 end at 92, so the names cannot begin earlier.
  if (entries < kHeaderSize || entries % 4 != 0 || entries + count * kEntrySize > l.namesBegin ||
      l.namesBegin % 2 != 0 || l.namesEnd > l.dataBegin || l.dataBegin > l.blobSize) {
    return nullptr;
  }
  auto dir = std::make_shared<ResourceDirectory>();
  dir->entries_.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = blob + entries + i * kEntrySize;
    ResourceEntry e;
    if (!ReadKey(l, ReadU32(p + ent::kType), &e.type) || !ReadKey(l, ReadU32(p + ent::kName), &e.name)) {
      return nullptr;
    }
    e.language = ReadU16(p + ent::kLanguage);
    const uint64_t offset = ReadU32(p + ent::kOffset);
    e.size = ReadU32(p + ent::kSize);
    if (offset < l.dataBegin || offset % 4 != 0 || offset + e.size > l.blobSize) return nullptr;
    e.data = blob + offset;
    // Comparing with the previous entry is enough to prove the whole list sorted; equality is
    // refused too, so a (type, name, language) triple occurs once.
    if (!dir->entries_.empty() && CompareEntries(dir->entries_.back(), e) >= 0) return nullptr;
    dir->entries_.push_back(std::move(e));
  }
  return dir;
}

std::shared_ptr<const ResourceDirectory> ResourceDirectory::FromImage(const uint8_t* image, size_t size) {
  const uint8_t* section = nullptr;
  size_t sectionSize = 0;
  if (!FindResourceSection(image, size, &section, &sectionSize)) return nullptr;
  return Parse(section, sectionSize);
}

// Two binary searches narrow the entries to the run [lo, hi) that shares type and name, then the
// language picks one. *error is written only when nullptr is returned. The result points into
// entries_ and lives as long as the directory.
const ResourceEntry* ResourceDirectory::Find(const ResourceKey& type, const ResourceKey& name, uint16_t language,
                                             DWORD* error) const {
  auto typeLess = [](const ResourceEntry& e, const ResourceKey& k) { return Compare(e.type, k) < 0; };
  auto first = std::lower_bound(entries_.begin(), entries_.end(), type, typeLess);
  if (first == entries_.end() || Compare(first->type, type) != 0) {
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  // The range from first also covers later types, so the type is compared before the name;
  // otherwise the names would not be in order across it.
  auto nameLess = [&](const ResourceEntry& e, const ResourceKey& k) {
    int c = Compare(e.type, type);
    return c < 0 || (c == 0 && Compare(e.name, k) < 0);
  };
  auto lo = std::lower_bound(first, entries_.end(), name, nameLess);
  auto hi = lo;
  while (hi != entries_.end() && Compare(hi->type, type) == 0 && Compare(hi->name, name) == 0) ++hi;
  if (lo == hi) {
    *error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return nullptr;
  }
  auto with = [&](uint16_t lang) -> const ResourceEntry* {
    for (auto it = lo; it != hi; ++it) {
      if (it->language == lang) return &*it;
    }
    return nullptr;
  };
  const ResourceEntry* e;
  if (language == rsrc::kLangNeutral) {
    e = with(rsrc::kLangNeutral);
    if (!e) e = with(rsrc::kLangEnglishUS);
    // The run is sorted by language, so this is the entry with the lowest language value.
    if (!e) e = &*lo;
  } else {
    e = with(language);
    // Drops the sublanguage bits: 0x0409 becomes 0x0009.
    if (!e) e = with(static_cast<uint16_t>(language & 0x3FF));
    if (!e) e = with(rsrc::kLangNeutral);
  }
  if (!e) *error = ERROR_RESOURCE_LANG_NOT_FOUND;
  return e;
}

// Works on addresses alone and never dereferences p, so a stale or foreign handle can be passed. A
// pointer into the middle of an entry is refused.
bool ResourceDirectory::Owns(const void* p) const {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(entries_.data());
  return !entries_.empty() && a >= b && a < b + entries_.size() * sizeof(ResourceEntry) &&
         (a - b) % sizeof(ResourceEntry) == 0;
}

ResourceKey KeyFromArgument(LPCWSTR arg) {
  ResourceKey k;
  if (IS_INTRESOURCE(arg)) {
    k.id = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(arg));
    return k;
  }
  if (arg[0] == u'#' && arg[1] != 0) {
    uint32_t v = 0;
    size_t i = 1;
    // Stops once v exceeds 0xFFFF, so v is at most 655359 and cannot overflow. "#70000" and "#12a"
    // fail the test below and are taken as names, as is a lone "#".
    for (; arg[i] >= u'0' && arg[i] <= u'9' && v <= 0xFFFF; ++i) v = v * 10 + (arg[i] - u'0');
    if (arg[i] == 0 && v <= 0xFFFF) {
      k.id = static_cast<uint16_t>(v);
      return k;
    }
  }
  k.isName = true;
  // Stored names are upper case and Compare is exact, so the argument has to be folded here.
  for (size_t i = 0; arg[i]; ++i) k.name += rsrc::FoldNameChar(arg[i]);
  return k;
}

ModuleResources ResourcesOfModule(HMODULE h, DWORD* error) {
  std::shared_ptr<ModuleRecord> rec = FindModuleRecord(h ? h : GetModuleHandleW(nullptr));
  if (!rec) {
    *error = ERROR_INVALID_HANDLE;
    return {};
  }
  ModuleRecord* r = rec.get();
  // Concurrent first lookups wait for one parse. A null result is final as well: a module without
  // usable resources is not parsed again.
  std::call_once(r->resourceOnce, [r] {
    // An exception leaving call_once would reach the caller and leave the flag unset, so the next
    // lookup would parse again.
    try {
      auto dir = ResourceDirectory::FromImage(r->image, r->imageSize);
      r->resourceCache = std::const_pointer_cast<ResourceDirectory>(dir);
    } catch (...) {
      r->resourceCache.reset();  // out of memory: the module shows no resources
    }
  });
  auto* dir = static_cast<const ResourceDirectory*>(r->resourceCache.get());
  if (!dir) {
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return {};
  }
  // directory is a plain pointer into the record's cache, so it must be used only while owner is
  // held.
  return ModuleResources{std::move(rec), dir};
}

}  // namespace velq::plat
