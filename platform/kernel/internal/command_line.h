// Command lines as the platform splits and quotes them, shared by process creation and
// GetCommandLineW.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velq::plat {

// The environment variable through which a parent on this layer hands its child the command line
// verbatim.
inline constexpr char kCommandLineVariable[] = "VELQ_COMMAND_LINE";
// Beside it, the show command of the parent's STARTUPINFO when its STARTF_USESHOWWINDOW is set.
inline constexpr char kShowWindowVariable[] = "VELQ_SHOW_WINDOW";

// The arguments of a command line. The first (the program) ends at a blank or tab outside double
// quotes, quotes removed, backslashes literal. In the others, 2n backslashes before a quote give n
// and the quote opens or closes a quoted part, 2n+1 give n and a literal quote, other backslashes
// are literal, and inside a quoted part a doubled quote is a literal quote. An empty or blank line
// has no arguments.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);
// The inverse: arguments joined by one blank, quoted where needed so that SplitCommandLine gives
// them back.
std::u16string JoinCommandLine(const std::vector<std::u16string>& args);

}  // namespace velq::plat
