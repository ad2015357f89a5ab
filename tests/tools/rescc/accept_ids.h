// Ids shared with C++ code: only the directives of a header count.
#ifndef ACCEPT_IDS_H
#define ACCEPT_IDS_H
#pragma once

#define IDS_BASE 7000
#define IDS_TITLE (IDS_BASE + 2)
#define IDD_PAGE 1000
#define IDC_FIRST (IDD_PAGE + 1)
#define IDC_MASK ((1 << 4) | 2)
#define UNUSED_ID 4242
#define MAKE_ID(x) ((x) + 1)

struct NotForTheCompiler { int x; char c = '"'; };
inline int Twice(int v) { return v * 2; }
#endif
