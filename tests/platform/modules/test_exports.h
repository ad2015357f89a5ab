// The exports of the loader's test modules.
#pragma once

#include "platform/kernel/module.h"

// Declares the modules' entry points with C linkage and default visibility, so that GetProcAddress
// finds them by unmangled name even when a module is built with hidden visibility.
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT BOOL DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID reserved);
TEST_MODULE_EXPORT int ModCountedValue(void);
TEST_MODULE_EXPORT int ModRegisteredValue(void);
TEST_MODULE_EXPORT const char* ModSiblingWhere(void);
TEST_MODULE_EXPORT HMODULE ModLoaderLoad(LPCWSTR name);
TEST_MODULE_EXPORT HMODULE ModLoaderLoadA(LPCSTR name);
TEST_MODULE_EXPORT HMODULE ModLoaderLoadEx(LPCWSTR name, DWORD flags);
