// Window classes, registered by name (compared without regard to case).
#include <map>
#include <mutex>

#include "platform/windowing/internal/desktop.h"

namespace velq::plat::win {

namespace {
// Guards both the class map and gNextAtom.
std::mutex gClassLock;
std::map<std::u16string, std::shared_ptr<WindowClass>>& Classes() {
  static auto* classes = new std::map<std::u16string, std::shared_ptr<WindowClass>>;
  return *classes;
}
ATOM gNextAtom = 0xC000;

// An integer name becomes "#" plus one code unit of that value: 5 gives "#" and U+0005, not the
// text "#5".
std::u16string NameOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + std::u16string(1, static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(name)));
  return std::u16string(name);
}
}  // namespace

// Folds ASCII letters only; a name differing in the case of an accented letter is a different
// class.
std::u16string FoldName(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

// The shared pointer keeps the class alive for its holder even after UnregisterClassW drops it
// from the map.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(gClassLock);
  auto it = Classes().find(FoldName(NameOf(name)));
  return it == Classes().end() ? nullptr : it->second;
}

}  // namespace velq::plat::win

using namespace velq::plat::win;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // cbSize must match exactly, and both extra sizes may be 0 to 40 inclusive.
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      wc->cbClsExtra < 0 || wc->cbClsExtra > 40 || wc->cbWndExtra < 0 || wc->cbWndExtra > 40) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->wc = *wc;
  cls->name = NameOf(wc->lpszClassName);
  // The copied struct still points at the caller's strings, which may not outlive this call.
  cls->wc.lpszClassName = nullptr;  // the name is kept apart
  cls->wc.lpszMenuName = nullptr;
  // Held from the duplicate check through the insert, so two threads cannot both register one
  // name.
  std::lock_guard<std::mutex> lock(gClassLock);
  const std::u16string key = FoldName(cls->name);
  if (Classes().count(key) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  cls->atom = gNextAtom++;
  Classes()[key] = cls;
  return cls->atom;
}

// The instance is ignored because classes are keyed by name alone.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  if (lpClassName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(gClassLock);
  if (Classes().erase(FoldName(NameOf(lpClassName))) == 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  return TRUE;
}
