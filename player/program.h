// The player program's window, thread and start.
#pragma once

#include "platform/windowing/windowing.h"
#include "player/player.h"

namespace velq::player {

BOOL InitInstance(PlayerGlobals* g);
BOOL QueryHideTobrelay(PlayerGlobals* g);
LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WinMain's steps; the exit code is the player's error code. commandLine is written into.
int PlayerMain(PlayerGlobals* g, HINSTANCE instance, char* commandLine);
// Steps 3 to 12, once the command line has named the journal and the language library is loaded.
int PlayerRun(PlayerGlobals* g);

}  // namespace velq::player
