// Improved gradient noise (the 2002 reference: its permutation table, the
// fade curve 6t^5 - 15t^4 + 10t^3 and the twelve cube-edge gradients) and
// the divergence-free turbulence field built from it.
#pragma once

#include "core_api.h"
#include "core_math_vector.h"

// Noise at a point, in about [-1, 1]; 0 at every lattice point and for
// coordinates that are not finite. Deterministic.
CORE_API double Effects_ImprovedNoise(double x, double y, double z);

// The curl of F(p) = (N(p + (s, 0, 0)), N(0.5 p), N(0.2 p)) by central
// differences with a step of 0.0001: twelve noise samples.
CORE_API CMath_Vector3 Effects_Turbulence(const CMath_Vector3& kPoint, float fTime);
