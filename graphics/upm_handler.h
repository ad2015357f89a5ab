// The graphics side's user-defined paper handler. The printer keeps no user papers yet: every
// paper is "not user-defined" here, so Lock and Restore answer FALSE and the paper look-up keeps
// to the model's papers. The user-paper records and their storage take over these entry points.
#pragma once

#include "model/devmode.h"
#include "model/mcb.h"
#include "platform/base/types.h"

struct UPMSTATICS;  // the statics record of one printer index

class UPMhandler {
 public:
  // TRUE when the printer behind dm has user papers ready to be read.
  static BOOL Lock(const _MCB* mcb, _CDEVMODE* dm);
  // Reads the user papers from where the printer keeps them.
  static BOOL Restore(const _MCB* mcb, _CDEVMODE* dm);
  // Frees every statics record and paper buffer.
  static void Free();
  // The name of user paper `index` into n characters, always terminated; an empty name when the
  // statics have no such paper.
  static void GetName(WCHAR* destination, INT index, INT n, const UPMSTATICS* statics);
};

// Releases the user-paper storage (after each paper look-up of the rendering side).
void UPMFreeStorage();
