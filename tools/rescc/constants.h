// The platform's constants that resource scripts use without including a system header: window,
// dialog and control styles, version-block values, languages and the standard dialog ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rescc {

std::optional<int64_t> BuiltinConstant(const std::string& name);

// Window styles that the control kinds and dialogs start from.
inline constexpr uint32_t kWsPopup = 0x80000000u, kWsChild = 0x40000000u, kWsVisible = 0x10000000u,
                          kWsCaption = 0x00C00000u, kWsBorder = 0x00800000u, kWsSysMenu = 0x00080000u,
                          kWsGroup = 0x00020000u, kWsTabStop = 0x00010000u;
inline constexpr uint32_t kDsSetFont = 0x40u;

}  // namespace rescc
