// Temporary: the colour value the toolkit draws with, until the math
// library's colour type is part of the base library. Same fields and
// constructors, so users of the toolkit do not change when it arrives.
#pragma once

class CMath_Color
{
public:
    CMath_Color() {}
    CMath_Color(float fR, float fG, float fB) : r(fR), g(fG), b(fB), a(1.0f) {}
    CMath_Color(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    float r, g, b, a;
};
