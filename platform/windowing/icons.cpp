// Cursors and icons: the stock arrow and application icon, and a module's own icons looked up
// through the resource lookups.
#include "platform/base/internal/handle_table.h"
#include "platform/resource/resource.h"
#include "platform/windowing/windowing.h"

namespace {

struct StockImage : velq::plat::KernelObject {};

HANDLE Stock(int which) {
  static HANDLE arrow = velq::plat::HandleTable::Instance().Insert(velq::plat::HandleKind::Other,
                                                                   std::make_shared<StockImage>());
  static HANDLE application = velq::plat::HandleTable::Instance().Insert(velq::plat::HandleKind::Other,
                                                                         std::make_shared<StockImage>());
  return which == 0 ? arrow : application;
}

// A module's icon or cursor group: none are loaded as images yet, so a group that exists
// still answers NULL with ERROR_NOT_SUPPORTED and a missing one NULL with the lookup's error.
HANDLE ModuleImage(HINSTANCE hInst, LPCWSTR name, LPCWSTR groupType) {
  if (FindResourceW(hInst, name, groupType) != nullptr) SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (hInstance == nullptr) {
    if (lpCursorName == IDC_ARROW) return reinterpret_cast<HCURSOR>(Stock(0));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(ModuleImage(hInstance, lpCursorName, RT_GROUP_CURSOR));
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (hInstance == nullptr) {
    if (lpIconName == IDI_APPLICATION) return reinterpret_cast<HICON>(Stock(1));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(ModuleImage(hInstance, lpIconName, RT_GROUP_ICON));
}

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int, int, UINT) {
  if (type == IMAGE_ICON) return reinterpret_cast<HANDLE>(LoadIconW(hInst, name));
  if (type == IMAGE_CURSOR) return reinterpret_cast<HANDLE>(LoadCursorW(hInst, name));
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
