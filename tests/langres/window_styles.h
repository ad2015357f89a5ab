// Window, dialog and control style bits that the language library's templates use, with the
// platform's values (kept here until the windowing layer's header provides them).
#pragma once

#ifndef WS_POPUP
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#endif
#ifndef DS_SETFONT
#define DS_3DLOOK 0x0004u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_CONTEXTHELP 0x2000u
#endif
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_TYPEMASK 0xFu
#endif
#ifndef ES_LEFT
#define ES_LEFT 0x0u
#define ES_PASSWORD 0x20u
#define ES_AUTOHSCROLL 0x80u
#define ES_NUMBER 0x2000u
#endif
#ifndef SS_LEFT
#define SS_LEFT 0x0u
#define SS_CENTER 0x1u
#define SS_RIGHT 0x2u
#endif
#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x1u
#define LBS_SORT 0x2u
#endif
#ifndef CBS_SIMPLE
#define CBS_SIMPLE 0x1u
#define CBS_DROPDOWNLIST 0x3u
#endif
#ifndef SBS_HORZ
#define SBS_HORZ 0x0u
#define SBS_VERT 0x1u
#endif
