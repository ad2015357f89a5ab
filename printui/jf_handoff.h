// The journal hand-off: at STARTDOC the job-finishing core gets the name of a new temporary file as
// the job's journal, and the spooled job is written into that file; at ENDDOCPOST the journal
// player is started on it, at ABORTDOC it is deleted. The DLL keeps, per DC, the name it made and
// the DOCINFO output buffer it handed out, so that only its own journal is ever played or deleted.
#pragma once

#include <string>

#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#define JFESC_GETJOURNALNAME 15220
#define JFESC_SETJOURNALNAME 15221
#define JFESC_SETOUTPUTNAME 15223
#define JFESC_SETDOCUMENTNAME 15225

namespace velq::printui {

// The journal name buffer's size in bytes.
inline constexpr DWORD kJournalNameBytes = 520;
// The size of the player's command line, in characters.
inline constexpr size_t kPlayerCommandLineChars = 1300;

// The bytes a caller needs for a temporary file name (2 x the temp-path length + 26); with a
// buffer (of kJournalNameBytes), a new empty temporary file "ZMT<hex>.TMP" is created and named
// there. 0 when the temporary folder cannot be read or the file cannot be created (the buffer
// is then left zeroed).
DWORD CreateTempFileName(LPWSTR buffer);

// STARTDOC: on a recorded DC with a DOCINFO, sends the output and document names (15223, 15225),
// creates the journal file, names it with 15221 and makes it the DOCINFO's output. 1, also when
// not recording; -1 when no journal file can be made (nothing is sent with 15221 then).
int JFStartDocEvent(HDC hdc, _MCB* mcb, DOCINFOW* docInfo);

// ENDDOCPOST (abort FALSE) and ABORTDOC (abort TRUE): reads the journal name back (15220). Only the
// name this DLL made for the DC counts: a file the DC names otherwise is left alone, and the
// DLL's own journal, which nothing would play, is deleted. On abort the file is deleted; at the
// end the player is started on it when it ends with the journal trailer, else it is deleted. -1
// when the player cannot be started (the journal is deleted then); 1 otherwise. The DC's buffers
// are freed.
int JFEndDocEvent(HDC hdc, _MCB* mcb, BOOL abort);

// DELETEDC: what the DLL still holds for the DC is freed (the journal itself is left alone).
void ForgetDcHandOff(HDC hdc);

// The player's command line: the program (the DLL's directory directly followed by the player's
// file name; quoted when it holds a blank or tab), " -j", the journal, " -l", the language
// library and " -d". Empty when the program holds a quote or a NUL, when the journal or library
// holds a blank, tab or NUL (the player could not parse them), or when the line would not fit.
std::u16string PlayerCommandLine(const std::u16string& dllDirectory, const std::u16string& player,
                                 const std::u16string& journal, const std::u16string& library);

}  // namespace velq::printui
