// Printer escape numbers that reach a driver's DrvEscape, DrvDrawEscape or DrvFontManagement.
#pragma once

#define QUERYESCSUPPORT 8
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20
#define EPSPRINTING 33
#define POSTSCRIPT_DATA 37
#define POSTSCRIPT_IGNORE 38
#define GETDEVICEUNITS 42

// Font management (DrvFontManagement): escapes 0x100-0x3FE.
#define GETEXTENDEDTEXTMETRICS 256
#define GETPAIRKERNTABLE 258
#define GETFACENAME 513
#define DOWNLOADFACE 514

#define BEGIN_PATH 4096
#define CLIP_TO_PATH 4097
#define END_PATH 4098
#define DOWNLOADHEADER 4111
#define POSTSCRIPT_PASSTHROUGH 4115
#define ENCAPSULATED_POSTSCRIPT 4116
