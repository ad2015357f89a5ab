// The program's entry: one context for the whole run.
#include "player/program.h"

namespace {
velq::player::PlayerGlobals _globals;
}

int WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
  return velq::player::PlayerMain(&_globals, hInstance, lpCmdLine);
}
