// GfxNoTable.DLL: a library named as a core that exports no GetFuncTable.
extern "C" __attribute__((visibility("default"))) int NotAFuncTable();

int NotAFuncTable() { return 0; }
