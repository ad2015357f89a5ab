// Version information: GetFileVersionInfoSizeW and GetFileVersionInfoW read the version block from
// the module file's resources (mapped read-only, never loaded), VerQueryValueW walks it.
//
// A node is {WORD wLength, WORD wValueLength, WORD wType, NUL-terminated key, padding to a DWORD,
// value, children on DWORD boundaries}; every node is checked against its parent before use, and
// a node shorter than its header ends the walk, so a damaged block cannot loop or read outside.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/resource/blob_format.h"
#include "platform/resource/internal/resource_directory.h"
#include "platform/resource/resource.h"

namespace velq::plat {
namespace {

namespace rsrc = velq::rsrc;

constexpr size_t kNodeHeader = 6;
const WCHAR kEmpty[1] = {0};

// The version resource of the file at path, copied; false with *error set.
bool ReadVersionBlock(LPCWSTR path, std::vector<uint8_t>* out, DWORD* error) {
  if (!path || !path[0]) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (st.st_size <= 0) {
    close(fd);
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  auto size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  bool ok = false;
  try {
    auto dir = ResourceDirectory::FromImage(static_cast<const uint8_t*>(map), size);
    const ResourceEntry* e = nullptr;
    if (!dir) {
      *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    } else {
      ResourceKey type, name;
      type.id = rsrc::kTypeVersion;
      name.id = VS_VERSION_INFO;
      e = dir->Find(type, name, rsrc::kLangNeutral, error);
      if (!e) {  // any version resource will do
        for (const auto& x : dir->entries()) {
          if (!x.type.isName && x.type.id == rsrc::kTypeVersion) {
            e = &x;
            break;
          }
        }
        if (!e) *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
      }
    }
    if (e) {
      uint16_t len = e->size >= 2 ? rsrc::ReadU16(e->data) : 0;
      if (len < kNodeHeader || len > e->size) {
        *error = ERROR_INVALID_DATA;
      } else {
        out->assign(e->data, e->data + len);
        ok = true;
      }
    }
  } catch (...) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
  }
  munmap(map, size);
  return ok;
}

struct Node {
  const uint8_t* base = nullptr;
  size_t length = 0;
  uint16_t valueLength = 0;
  bool text = false;
  size_t keyAt = 0, keyChars = 0;  // the key's units, without the NUL
  size_t valueAt = 0, valueBytes = 0;
  size_t childrenAt = 0;
};

size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// The node at p with at most avail bytes; false when it does not fit or is damaged.
bool ReadNode(const uint8_t* p, size_t avail, Node* n) {
  if (avail < kNodeHeader) return false;
  n->base = p;
  n->length = rsrc::ReadU16(p);
  n->valueLength = rsrc::ReadU16(p + 2);
  n->text = rsrc::ReadU16(p + 4) == 1;
  if (n->length < kNodeHeader || n->length > avail) return false;
  n->keyAt = kNodeHeader;
  size_t at = kNodeHeader;
  while (at + 2 <= n->length && rsrc::ReadU16(p + at) != 0) at += 2;
  if (at + 2 > n->length) return false;  // the key has no terminator inside the node
  n->keyChars = (at - kNodeHeader) / 2;
  n->valueAt = Align4(at + 2);
  n->valueBytes = n->text ? size_t{n->valueLength} * 2 : n->valueLength;
  if (n->valueBytes > 0 && (n->valueAt > n->length || n->valueBytes > n->length - n->valueAt)) return false;
  n->childrenAt = Align4(n->valueAt + n->valueBytes);
  return true;
}

bool KeyIs(const Node& n, const WCHAR* key, size_t len) {
  if (n.keyChars != len) return false;
  for (size_t i = 0; i < len; ++i) {
    if (rsrc::FoldNameChar(static_cast<char16_t>(rsrc::ReadU16(n.base + n.keyAt + 2 * i))) !=
        rsrc::FoldNameChar(key[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace velq::plat

PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  try {
    std::vector<uint8_t> block;
    DWORD error = ERROR_SUCCESS;
    if (!velq::plat::ReadVersionBlock(lptstrFilename, &block, &error)) {
      SetLastError(error);
      return 0;
    }
    return static_cast<DWORD>(block.size());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData || dwLen < velq::plat::kNodeHeader) {  // not even the root's header would fit
    SetLastError(lpData ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::vector<uint8_t> block;
    DWORD error = ERROR_SUCCESS;
    if (!velq::plat::ReadVersionBlock(lptstrFilename, &block, &error)) {
      SetLastError(error);
      return FALSE;
    }
    size_t n = block.size() < dwLen ? block.size() : dwLen;
    std::memcpy(lpData, block.data(), n);
    if (n < block.size()) {  // cut: the block claims no more than the buffer holds
      auto* p = static_cast<uint8_t*>(lpData);
      p[0] = static_cast<uint8_t>(n);
      p[1] = static_cast<uint8_t>(n >> 8);
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

PLATFORM_API BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  using velq::plat::Node;
  if (!pBlock || !lpSubBlock || !lplpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* block = static_cast<const uint8_t*>(pBlock);
  Node node;
  // The block's own length bounds everything (the block is what GetFileVersionInfoW wrote).
  if (!velq::plat::ReadNode(block, velq::rsrc::ReadU16(block), &node) ||
      !velq::plat::KeyIs(node, u"VS_VERSION_INFO", 15)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const WCHAR* s = lpSubBlock;
  for (;;) {
    while (*s == u'\\') ++s;
    if (!*s) break;
    const WCHAR* end = s;
    while (*end && *end != u'\\') ++end;
    auto len = static_cast<size_t>(end - s);
    bool found = false;
    for (size_t at = node.childrenAt; at + velq::plat::kNodeHeader <= node.length;) {
      Node child;
      if (!velq::plat::ReadNode(node.base + at, node.length - at, &child)) break;
      if (velq::plat::KeyIs(child, s, len)) {
        node = child;
        found = true;
        break;
      }
      at = velq::plat::Align4(at + child.length);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    s = end;
  }
  if (node.valueBytes == 0) {
    *lplpBuffer = const_cast<WCHAR*>(velq::plat::kEmpty);
    if (puLen) *puLen = 0;
    return TRUE;
  }
  const uint8_t* value = node.base + node.valueAt;
  if (node.text) {
    bool terminated = false;
    for (size_t i = 0; i < node.valueLength && !terminated; ++i) terminated = velq::rsrc::ReadU16(value + 2 * i) == 0;
    if (!terminated) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
  }
  *lplpBuffer = const_cast<uint8_t*>(value);
  if (puLen) *puLen = node.valueLength;
  return TRUE;
}
