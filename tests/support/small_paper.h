// Model data for pixel-exact pages: a model's own record with every paper 1 x 1 inch and edge to
// edge, so that a job at the model's 600 dpi renders at 600 dpi as 600 x 600 device pixels, in
// milliseconds, with device pixel (x, y) at raster pixel (x, y).
#pragma once

#include "model/devmode.h"
#include "model/modeldata.h"

namespace velq::test {

constexpr int kSmallPaperDpi = 600;
constexpr int kSmallPaperPixels = 600;

// The record lives for the whole program (one per model index).
const MODELDATA* SmallPaperModel(int modelIndex = 0);

// Settings that print on it: the custom paper of 1 x 1 inch (254 tenths of a millimetre, so that
// the page size the job asks for is 72 x 72 points), edge to edge.
void SetSmallPaper(_CDEVMODE* dm);

}  // namespace velq::test
