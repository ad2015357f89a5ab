// The job identity that the PJL job header carries: the fields the printer interface DLL fills at
// the start of a job (PIN, account number, IP address and port, user name, start time, driver
// name). They arrive in the job's settings, which are outside input (an application's own
// DEVMODE, a journal being replayed), so before the header is written each field must have the
// form its builder gives it; a field that has not is emptied, and a switch that would write it
// on its own line is turned off. Nothing from outside can add a PJL command or end a value early.
#pragma once

#include "model/devmode.h"
#include "platform/base/types.h"

namespace velq::pscore {

// The forms, each checked inside the field (a field without its NUL has none of them):
// - the PIN (szPassword) and the account number (szJobAccountNumber): exactly 5 digits;
// - the IP address: a dotted address of four groups of 1-3 digits, optionally ":" and a port
//   (an optional "-" and digits), at most 21 characters;
// - the user name line: "@PJL SET USERNAME=\"<name>\"\r\n", the name at most 20 characters,
//   each a tab, 32-127 or 128-255 but not '"';
// - the start time line: "@PJL SET STARTTIME=\"<y>/<mm>/<dd>,<hh>:<mm>:<ss>\"\r\n", the year of
//   1-4 digits and the others of exactly 2;
// - the driver name: at most 32 characters of the user name's set.
BOOL IsPinForm(const CHAR* field, size_t size);
BOOL IsIPAddressForm(const CHAR* field, size_t size);
BOOL IsUserNameLine(const CHAR* field, size_t size);
BOOL IsStartTimeLine(const CHAR* field, size_t size);
BOOL IsDriverNameForm(const CHAR* field, size_t size);

// Empties every identity field of the settings that lacks its form; the account number and the IP
// address lines are switched off (iJobAccountEnable, iIPAddressEnable 0) when their field is
// empty then, and the IP address is emptied whenever its line is off. Returns the number of
// fields emptied.
int CleanJobIdentity(_CDEVMODE* settings);

// Whether the job can be printed with the identity it asks for: a confidential job needs its PIN
// in its form; without one it would be held with an empty key (anyone could release it) or be
// printed openly, so it is refused.
BOOL IdentityUsable(const _CDEVMODE* settings);

}  // namespace velq::pscore
