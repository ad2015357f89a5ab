// A set of named, typed values kept in one file, replaced atomically on every change. Used for
// registry keys, printer data and printer settings.
//
// File layout (little-endian): a StoreHeader, then count records, each a RecordHeader followed by
// the name (nameChars UTF-16 units, no terminator) and the data (dataBytes bytes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace velq::plat::store {

struct StoreHeader {
  char magic[4];  // "VQVS"
  uint32_t count;
};
static_assert(sizeof(StoreHeader) == 8 && offsetof(StoreHeader, count) == 4);

struct RecordHeader {
  uint32_t nameChars;
  uint32_t type;
  uint32_t dataBytes;
};
static_assert(sizeof(RecordHeader) == 12 && offsetof(RecordHeader, type) == 4 &&
              offsetof(RecordHeader, dataBytes) == 8);

struct StoredValue {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

// False when the bytes are not a well-formed store (every length is checked against the size).
PLATFORM_CPP_API bool ParseValueStore(std::string_view bytes, std::vector<StoredValue>* out);
PLATFORM_CPP_API std::string SerializeValueStore(const std::vector<StoredValue>& values);

class PLATFORM_CPP_API ValueStore {
 public:
  // With a root, the folder is reached below it without following a link (posix_io.h).
  ValueStore(std::string dir, std::string file, std::string root = std::string())
      : dir_(std::move(dir)), file_(std::move(file)), root_(std::move(root)) {}

  // Every value in stored order. A missing file is an empty store; a missing folder gives
  // ERROR_PATH_NOT_FOUND; a damaged file ERROR_BADDB.
  DWORD Load(std::vector<StoredValue>* out) const;
  // ERROR_FILE_NOT_FOUND when there is no value of that name (compared without case).
  DWORD Get(std::u16string_view name, StoredValue* out) const;
  // Creates or replaces a value; a replaced value keeps the spelling of its name.
  DWORD Set(std::u16string_view name, DWORD type, const void* data, size_t size) const;
  DWORD Remove(std::u16string_view name) const;  // ERROR_FILE_NOT_FOUND when absent
  // Read, edit and replace under the lock; edit returns ERROR_SUCCESS to write the result.
  DWORD Update(const std::function<DWORD(std::vector<StoredValue>& values)>& edit) const;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string file_;
  std::string root_;
};

}  // namespace velq::plat::store
