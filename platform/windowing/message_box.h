// Message boxes of the headless desktop. MessageBoxW shows nothing: it records every box (owner,
// text, caption, type, answer) and takes its answer from the handler a test registered for the
// box's text and caption. A box nobody answers ends at once with its cancel answer (IDOK for MB_OK,
// IDCANCEL where the box has a Cancel button, IDNO for MB_YESNO, IDABORT for MB_ABORTRETRYIGNORE)
// and writes one line holding its caption and text to the debug output, so a program never waits
// on a box.
#pragma once

#include "platform/windowing/windowing.h"

// Buttons (the low four bits of the type); the other bits (icons, default button, modality) are
// recorded and otherwise ignored.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// The button pressed; 0 on failure: a type whose buttons are not one of the six above
// (ERROR_INVALID_PARAMETER), an owner that is no window (ERROR_INVALID_WINDOW_HANDLE). The owner may
// belong to another thread. A NULL text is empty; a NULL caption is "Error".
PLATFORM_API int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// The test seam. A handler answers the boxes whose text and caption equal the given ones (NULL
// matches any); the first registered that matches answers, on the thread that shows the box. An
// answer that is not one of the box's buttons ends the box with its cancel answer.
typedef int (*VELQ_MESSAGEBOX_HANDLER)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, void* context);
PLATFORM_API BOOL VelqAddMessageBoxHandler(LPCWSTR text, LPCWSTR caption, VELQ_MESSAGEBOX_HANDLER handler,
                                           void* context);
// Removes every handler.
PLATFORM_API void VelqClearMessageBoxHandlers(void);

// The boxes shown since the records were last cleared, in order. Text and caption are cut to fit
// (and always terminated).
#define VELQ_MESSAGEBOX_TEXT 1024
#define VELQ_MESSAGEBOX_CAPTION 256
typedef struct tagVELQ_MESSAGEBOX_RECORD {
  HWND hwndOwner;
  UINT uType;
  int iAnswer;
  BOOL bAnswered;  // a handler gave the answer
  WCHAR szText[VELQ_MESSAGEBOX_TEXT];
  WCHAR szCaption[VELQ_MESSAGEBOX_CAPTION];
} VELQ_MESSAGEBOX_RECORD;
PLATFORM_API DWORD VelqMessageBoxCount(void);
// FALSE (ERROR_INVALID_PARAMETER) for an index beyond the records or a NULL record.
PLATFORM_API BOOL VelqGetMessageBoxRecord(DWORD index, VELQ_MESSAGEBOX_RECORD* record);
PLATFORM_API void VelqClearMessageBoxRecords(void);
