// The DC's coordinate spaces as the drawing calls use them.
#pragma once

#include "platform/engine/region.h"
#include "platform/gdi/internal/device_context.h"

namespace velq::plat::gdi {

// a then b (row vectors: p * a * b).
Matrix Multiply(const Matrix& a, const Matrix& b);
// The page transform of the window and viewport.
Matrix PageMatrix(const DcAttributes& a);
// The device transform: world then page.
Matrix DeviceMatrix(const DcAttributes& a);
// Finite, with a finite inverse.
bool Invertible(const Matrix& m);
bool Inverse(const Matrix& m, Matrix* out);
// The determinant's square root: how a length grows on average.
double LengthScale(const Matrix& m);

// Rounds to the nearest integer, halves away from zero; false beyond +-kMaxDeviceCoord.
bool RoundDevice(double v, LONG* out);
// A point through m into 28.4 (sixteenths rounded as above); false when a coordinate leaves
// +-kMaxDeviceCoord units or is not finite.
bool ToFix(const Matrix& m, double x, double y, POINTFIX* out);

}  // namespace velq::plat::gdi
