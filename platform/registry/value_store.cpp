/*
 * Keeps a list of named, typed values in one file: a header with a magic and a count, then for
 * each value a record header, its UTF-16 name and its data, with no padding between them. Reads go
 * from the file through Load and ParseValueStore into a vector, which Get searches in order.
 * Changes go through Update, which parses the current bytes, lets an edit change the vector and
 * serializes all of it again; Set and Remove are such edits. No values are kept between calls.
 */
#include "platform/registry/internal/value_store.h"

#include <cstring>

#include "platform/base/errors.h"
#include "platform/registry/internal/name_codec.h"
#include "platform/registry/internal/posix_io.h"

namespace velq::plat::store {

namespace {
constexpr char kMagic[4] = {'V', 'Q', 'V', 'S'};
// A no-op edit result that must not be written (an error code no caller uses as a value).
constexpr DWORD kNoChange = 0xFFFFFFFFu;
}  // namespace

// Empty input is a valid store without values. After a false return *out may still hold the
// records read before the damage, so it must not be used.
bool ParseValueStore(std::string_view bytes, std::vector<StoredValue>* out) {
  out->clear();
  if (bytes.empty()) return true;
  StoreHeader h;
  if (bytes.size() < sizeof h) return false;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, 4) != 0) return false;
  size_t pos = sizeof h;
  // Every record takes at least its header, so a count beyond that cannot be honest.
  if (h.count > (bytes.size() - pos) / sizeof(RecordHeader)) return false;
  out->reserve(h.count);
  for (uint32_t i = 0; i < h.count; ++i) {
    RecordHeader r;
    // pos never passes bytes.size(), so these checks subtract from what is left and cannot wrap. A
    // record with a 3-character name and 5 data bytes takes sizeof r + 6 + 5 bytes.
    if (bytes.size() - pos < sizeof r) return false;
    std::memcpy(&r, bytes.data() + pos, sizeof r);
    pos += sizeof r;
    const size_t nameBytes = static_cast<size_t>(r.nameChars) * 2;
    if (bytes.size() - pos < nameBytes) return false;
    StoredValue v;
    v.name.resize(r.nameChars);
    if (nameBytes) std::memcpy(v.name.data(), bytes.data() + pos, nameBytes);
    pos += nameBytes;
    if (bytes.size() - pos < r.dataBytes) return false;
    v.type = r.type;
    v.data.assign(bytes.data() + pos, r.dataBytes);
    pos += r.dataBytes;
    out->push_back(std::move(v));
  }
  // Bytes left over after the last record make the store invalid too.
  return pos == bytes.size();
}

// Writes the layout that ParseValueStore reads, in vector order. Lengths are cut to 32 bits here,
// so Set refuses longer ones beforehand.
std::string SerializeValueStore(const std::vector<StoredValue>& values) {
  std::string out;
  StoreHeader h;
  std::memcpy(h.magic, kMagic, 4);
  h.count = static_cast<uint32_t>(values.size());
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  for (const auto& v : values) {
    RecordHeader r{static_cast<uint32_t>(v.name.size()), v.type, static_cast<uint32_t>(v.data.size())};
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
    out.append(reinterpret_cast<const char*>(v.name.data()), v.name.size() * 2);
    out.append(v.data);
  }
  return out;
}

DWORD ValueStore::Load(std::vector<StoredValue>* out) const {
  std::string bytes;
  bool exists = false;
  // exists is not consulted: a successful read that yields no bytes gives an empty list.
  DWORD rc = ReadStoreFile(dir_, file_, &bytes, &exists, root_);
  if (rc != ERROR_SUCCESS) return rc;
  return ParseValueStore(bytes, out) ? ERROR_SUCCESS : ERROR_BADDB;
}

DWORD ValueStore::Get(std::u16string_view name, StoredValue* out) const {
  std::vector<StoredValue> all;
  DWORD rc = Load(&all);
  if (rc != ERROR_SUCCESS) return rc;
  for (auto& v : all) {
    if (NamesEqual(v.name, name)) {
      *out = std::move(v);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

DWORD ValueStore::Update(const std::function<DWORD(std::vector<StoredValue>& values)>& edit) const {
  // Without current bytes the edit starts from an empty list. Its result decides what follows:
  // ERROR_SUCCESS writes the list, other codes leave the file as it is.
  return AtomicUpdateFile(dir_, file_, [&](const std::string* current, std::string* next, DWORD* code) {
    std::vector<StoredValue> values;
    if (current && !ParseValueStore(*current, &values)) {
      *code = ERROR_BADDB;  // never replace a store that cannot be read
      return UpdateResult::Unchanged;
    }
    DWORD rc = edit(values);
    if (rc == kNoChange) return UpdateResult::Unchanged;
    if (rc != ERROR_SUCCESS) {
      *code = rc;
      return UpdateResult::Unchanged;
    }
    *next = SerializeValueStore(values);
    return UpdateResult::Write;
  }, root_);
}

DWORD ValueStore::Set(std::u16string_view name, DWORD type, const void* data, size_t size) const {
  if (size > 0xFFFFFFFFu || name.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  return Update([&](std::vector<StoredValue>& values) {
    // Copied inside the edit, so that each run has its own bytes to move from. With size 0 data is
    // not touched and may be null.
    std::string bytes = size ? std::string(static_cast<const char*>(data), size) : std::string();
    for (auto& v : values) {
      if (NamesEqual(v.name, name)) {
        // The stored name and its position stay; only type and data are replaced.
        v.type = type;
        v.data = std::move(bytes);
        return ERROR_SUCCESS;
      }
    }
    values.push_back(StoredValue{std::u16string(name), type, std::move(bytes)});
    return ERROR_SUCCESS;
  });
}

DWORD ValueStore::Remove(std::u16string_view name) const {
  return Update([&](std::vector<StoredValue>& values) -> DWORD {
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (NamesEqual(it->name, name)) {
        // The erase invalidates the iterator, so the loop must end here.
        values.erase(it);
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace velq::plat::store
