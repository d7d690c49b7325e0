// Improved gradient noise and the turbulence field.
#include "core_effects_noise.h"

#include <cmath>

namespace
{
// The reference permutation of 0..255.
const unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The permutation repeated to 512 entries, filled on first use.
int gPerm[512];
bool gbFilled = false;

// Doubling the table spares the chained lookups a wrap. A table value of at most 255, plus a cell
// of at most 255, plus 1 for the far corner gives 511, the last valid index.
void FillTable()
{
    for (int i = 0; i < 256; ++i)
        gPerm[i] = gPerm[i + 256] = kPermutation[i];
    gbFilled = true;
}

// Slope and curvature are zero at 0 and at 1, so neighbouring cells join smoothly. Halfway the
// curve gives 0.5.
inline double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
inline double Lerp(double t, double a, double b) { return a + t * (b - a); }

// The low four bits pick the gradient, and the dot product is formed by choosing and negating two
// coordinates. Hash 5 gives z - x. Sixteen codes share twelve directions, so some repeat: 0 and 12
// both give x + y.
inline double Grad(int dHash, double x, double y, double z)
{
    int h = dHash & 15;
    double u = h < 8 ? x : y;
    double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The lattice cell (0..255) of a coordinate and the fraction within it.
inline int Cell(double& x)
{
    // The argument is changed in place. For -1.25 the floor is -2, so the cell is 254 and x
    // becomes 0.75; the mask wraps negative cells correctly.
    double f = std::floor(x);
    x -= f;
    // Converting a double outside the range of int is undefined, so larger values are first
    // reduced by fmod.
    if (f >= -2147483648.0 && f < 2147483648.0)
        return static_cast<int>(f) & 255;
    return static_cast<int>(static_cast<long long>(std::fmod(f, 256.0)) & 255);
}

// One component of F at q.
inline double Field(int dComponent, double x, double y, double z, double s)
{
    // Time shifts the first component along x; the other two ignore s.
    if (dComponent == 0)
        return Effects_ImprovedNoise(x + s, y, z);
    if (dComponent == 1)
        return Effects_ImprovedNoise(0.5 * x, 0.5 * y, 0.5 * z);
    return Effects_ImprovedNoise(0.2 * x, 0.2 * y, 0.2 * z);
}
} // namespace

double Effects_ImprovedNoise(double x, double y, double z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return 0.0;
    if (!gbFilled)
        FillTable();
    // Cell has to run before Fade, because it leaves the fractions that Fade and Grad work on.
    int X = Cell(x), Y = Cell(y), Z = Cell(z);
    double u = Fade(x), v = Fade(y), w = Fade(z);
    // The hash is chained over x, y and z. A and B stand for the two x sides of the cell; adding 1
    // to an index moves to the far side in y or z.
    int A = gPerm[X] + Y, AA = gPerm[A] + Z, AB = gPerm[A + 1] + Z;
    int B = gPerm[X + 1] + Y, BA = gPerm[B] + Z, BB = gPerm[B + 1] + Z;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(gPerm[AA], x, y, z), Grad(gPerm[BA], x - 1, y, z)),
                     Lerp(u, Grad(gPerm[AB], x, y - 1, z), Grad(gPerm[BB], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(gPerm[AA + 1], x, y, z - 1), Grad(gPerm[BA + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(gPerm[AB + 1], x, y - 1, z - 1), Grad(gPerm[BB + 1], x - 1, y - 1, z - 1))));
}

CMath_Vector3 Effects_Turbulence(const CMath_Vector3& kPoint, float fTime)
{
    const double e = 0.0001;
    const double x = kPoint.x, y = kPoint.y, z = kPoint.z, s = fTime;
    // The x part uses components 1 and 2 alone, so it does not change with time. Doubles keep the
    // tiny differences from drowning in rounding.
    double fX = (Field(2, x, y + e, z, s) - Field(2, x, y - e, z, s)) - (Field(1, x, y, z + e, s) - Field(1, x, y, z - e, s));
    double fY = (Field(0, x, y, z + e, s) - Field(0, x, y, z - e, s)) - (Field(2, x + e, y, z, s) - Field(2, x - e, y, z, s));
    double fZ = (Field(1, x + e, y, z, s) - Field(1, x - e, y, z, s)) - (Field(0, x, y + e, z, s) - Field(0, x, y - e, z, s));
    // The divisor is twice e, so both constants must change together.
    const double fInv = 1.0 / 0.0002;
    return CMath_Vector3(static_cast<float>(fX * fInv), static_cast<float>(fY * fInv), static_cast<float>(fZ * fInv));
}
