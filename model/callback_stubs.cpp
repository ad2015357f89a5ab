// The model callbacks that do nothing in either family.
#include "model/mcb.h"

INT ModelAddPropertyPage(_MCB*, void*, _CDEVMODE*) { return 1; }

void ModelApplyPropertyPage(_MCB*, void*, _CDEVMODE*, INT) {}

INT_PTR ModelGenericCallBack(_MCB*, void*, void*, INT, void*, void*) { return 0; }

void GetModelSpecificValues(_CDEVMODE*, void*) {}

INT ModelInitializeCallBack(HMODULE) { return 1; }
