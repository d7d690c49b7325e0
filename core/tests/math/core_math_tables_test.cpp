/*
 * Checks the lookup tables, the random helpers, the scalar helpers and the spline code against
 * independent calculations. The table test seeds rand() before building the tables, because their
 * random entries come from it, and then replays the same sequence through MsRand to predict them
 * exactly. The spline tests go from the bare curve formulas to key lists evaluated by time or by
 * segment, and end with saving and loading. Whoever changes the order of random draws changes the
 * expected values here.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_spline.h"
#include "core_math_tables.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The runtime's generator written out independently: state x 214013 + 2531011.
struct MsRand
{
    // Seed 1 gives 2745024, and shifted right by 16 that is 41. Bits 16 to 30 form the result, so
    // it ranges from 0 to 32767.
    unsigned long dwState;
    explicit MsRand(unsigned long dwSeed) : dwState(dwSeed) {}
    int operator()()
    {
        dwState = dwState * 214013u + 2531011u;
        return static_cast<int>((dwState >> 16) & 0x7fff);
    }
};

// Tension, continuity and bias default to 0, which makes the curve a Catmull-Rom spline.
CMath_TCBSpline::SNode Node(float t, float v, float T = 0, float C = 0, float B = 0) { return {t, v, T, C, B}; }

void Fill(CMath_TCBSpline& s, std::initializer_list<CMath_TCBSpline::SNode> nodes)
{
    for (const auto& n : nodes)
        *s.GetData()->Add() = n;
}
} // namespace

TEST(MathTablesTest, RuntimeRandMatchesItsFormula)
{
    srand(1);
    EXPECT_EQ(rand(), 41);
    srand(123);
    MsRand r(123);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(rand(), r());
}

TEST(MathTablesTest, TablesHoldTheirExactValues)
{
    // The seed must be set before the tables are built, or the entries could not be predicted.
    srand(7);
    ASSERT_EQ(Math_InitLookupTables(), Res_Ok);
    MsRand r(7);
    std::vector<float> pos, neg;
    // Each round draws the positive entry first and the negative one second, so the two tables
    // interleave in the sequence. The same float arithmetic is used to allow exact comparison.
    for (int j = 0; j < 32767; ++j)
    {
        pos.push_back(static_cast<float>(r()) * 3.0518509e-05f);
        neg.push_back(static_cast<float>(r()) * 6.1037019e-05f - 1.0f);
    }
    for (unsigned long n = 0; n < 1000; ++n)
        ASSERT_EQ(Math_GetRand(n), pos[n]) << n;
    // An index beyond the table wraps: 1234 modulo 1000 is 234.
    EXPECT_EQ(Math_GetRand(1234), pos[234]);

    // Draws index the tables with rand() modulo 1000.
    srand(99);
    // The model is seeded together with rand(), and each draw must be matched by one call here to
    // stay in step.
    MsRand d(99);
    EXPECT_EQ(Math_GetRand(), pos[d() % 1000]);
    EXPECT_EQ(Math_GetNegRand(), neg[d() % 1000]);
    CMath_Vector3 v = Math_GetRandVector();
    // The vector draws z first, then y, then x, so the checks have to run in that order.
    EXPECT_EQ(v.z, neg[d() % 1000]);
    EXPECT_EQ(v.y, neg[d() % 1000]);
    EXPECT_EQ(v.x, neg[d() % 1000]);

    // Primes: 1, 2, 3, then the odd primes, checked against a sieve.
    std::vector<bool> composite(8000, false);
    // The list starts with 1, which shifts the primes by one place: index 3 holds 5.
    std::vector<unsigned long> primes = {1, 2, 3};
    for (unsigned long i = 2; i < 8000; ++i)
    {
        if (composite[i])
            continue;
        if (i > 3)
            primes.push_back(i);
        // Smaller multiples of i have a smaller prime factor and are already crossed off.
        for (unsigned long k = i * i; k < 8000; k += i)
            composite[k] = true;
    }
    for (unsigned long i = 0; i < 1000; ++i)
        ASSERT_EQ(Math_GetPrime(i), primes[i]) << i;
    EXPECT_EQ(Math_GetPrime(3), 5ul);
    EXPECT_EQ(Math_GetPrime(999), 7907ul);

    // The index counts thousandths of a full turn, so 250 is a quarter turn with sine 1. A step of
    // 37 samples angles all around.
    for (unsigned long i = 0; i < 1000; i += 37)
    {
        double a = i * 2.0 * 3.14159265358979 / 1000.0;
        EXPECT_NEAR(Math_GetSin(i), std::sin(a), 1e-5);
        EXPECT_NEAR(Math_GetCos(i), std::cos(a), 1e-5);
        EXPECT_NEAR(Math_GetHalfCos(i), (std::cos(a) + 1) * 0.5, 1e-5);
        // Near its poles the tangent magnifies tiny errors in the angle, so those entries are left
        // out.
        if (std::fabs(std::cos(a)) > 0.1)
        {
            EXPECT_NEAR(Math_GetTan(i), std::tan(a), 1e-4 * (1 + std::fabs(std::tan(a))));
        }
    }
    EXPECT_NEAR(Math_GetSin(250), 1.0f, 1e-6f);
    EXPECT_EQ(Math_GetSin(0), 0.0f);
}

TEST(MathTablesTest, SeededRandom)
{
    struct Case { unsigned long seed, r; float f, neg; };
    // The result depends on the seed alone. Seed 1 gives 16838 where MsRand gives 41, so this is
    // another generator. The float is r / 32768 and stays below 1; the signed form is twice that
    // minus 1.
    const Case cases[] = {
        {0, 0, 0.0f, -1.0f},
        {1, 16838, 0.51385498f, 0.02770996f},
        {2, 908, 0.02770996f, -0.94458008f},
        {100, 12662, 0.38641357f, -0.22717285f},
        {0xFFFFFFFFul, 15929, 0.4861145f, -0.02777100f},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(Math_GetSeedRandDword(k.seed), k.r) << k.seed;
        EXPECT_FLOAT_EQ(Math_GetSeedRand(k.seed), k.f);
        EXPECT_FLOAT_EQ(Math_GetNegSeedRand(k.seed), k.neg);
    }
}

TEST(MathTablesTest, ScalarHelpers)
{
    EXPECT_EQ(Math_Lerp(0.25f, 4, 8), 5.0f);
    struct Remap { float x, r; };
    // Values outside the input range are held to its ends, and NaN gives the low end.
    for (const Remap& k : {Remap{15, 100}, Remap{5, 50}, Remap{-1, 0}, Remap{NAN, 0}})
        EXPECT_EQ(Math_Remap(k.x, 0, 10, 0, 100), k.r) << k.x;

    struct Grid { float v, cell, r; };
    // Rounding goes down, so -0.5 becomes -1, and values already on the grid stay. The 1e12 case
    // would not fit a 32-bit integer.
    for (const Grid& k : {Grid{-0.5f, 1, -1}, Grid{2.7f, 0.5f, 2.5f}, Grid{3.0f, 1, 3}, Grid{-4.0f, 2, -4},
                          Grid{1e12f, 1, 1e12f}, Grid{-7.5f, 2.5f, -7.5f}})
        EXPECT_EQ(Math_RoundToGrid(k.v, k.cell), k.r) << k.v << " " << k.cell;
    // For vectors the second argument is the number of cells per unit, not the cell size as above:
    // 4 means steps of 0.25, so 1.3 becomes 1.25.
    CMath_Vector3 g = Math_RoundToGrid(CMath_Vector3(1.3f, -0.1f, 2.75f), 4.0f);
    EXPECT_EQ(g.x, 1.25f);
    EXPECT_EQ(g.y, -0.25f);
    EXPECT_EQ(g.z, 2.75f);
}

TEST(MathSplineTest, CurveFormulas)
{
    EXPECT_EQ(BezierCubic(1, 2, 3, 4, 0), 1.0f);
    EXPECT_EQ(BezierCubic(1, 2, 3, 4, 1), 4.0f);
    EXPECT_FLOAT_EQ(BezierCubic(0, 0, 1, 1, 0.5f), 0.5f);
    // Only the middle point counts here: 2 x 0.5 x 0.5 x 4 = 2.
    EXPECT_FLOAT_EQ(BezierQuadratic(0, 4, 0, 0.5f), 2.0f);
    EXPECT_EQ(CatmullRomSpline(5, 1, 2, 9, 0), 1.0f);
    EXPECT_EQ(CatmullRomSpline(5, 1, 2, 9, 1), 2.0f);
    // Points on a line with equal spacing stay on the line.
    EXPECT_FLOAT_EQ(CatmullRomSpline(0, 1, 2, 3, 0.25f), 1.25f);
    // Uneven intervals: a hand-worked value (m1 = 1 / (2/3), m2 = 1 / (4/3)).
    EXPECT_FLOAT_EQ(CatmullRomSpline(0, 1, 2, 3, 0.5f, 0.5f, 1, 2), 1.5f + 0.125f * 1.5f - 0.125f * 0.75f);

    const float p[][4] = {{0, 1, 3, 2}, {5, -2, 7, 7}, {1, 1, 1, 1}};
    for (const auto& q : p)
        for (float s : {0.0f, 0.3f, 0.8f, 1.0f})
        {
            float cr = CatmullRomSpline(q[0], q[1], q[2], q[3], s);
            // With neutral parameters all three formulas must agree, whatever the points.
            EXPECT_FLOAT_EQ(TCBSpline(q[0], q[1], q[2], q[3], s, 0, 0, 0), cr);
            EXPECT_FLOAT_EQ(Hermite(q[0], q[1], q[2], q[3], s, 0, 0), cr);
        }
    // Full tension removes the tangents: plain smoothstep from p1 to p2.
    EXPECT_FLOAT_EQ(TCBSpline(9, 0, 1, -9, 0.25f, 1, 0, 0), 0.15625f);
    // At full tension the second parameter no longer matters, since it only shapes tangents that
    // are now zero.
    EXPECT_FLOAT_EQ(Hermite(9, 0, 1, -9, 0.25f, 1, 0.4f), 0.15625f);
    // Separate end parameters: tension only at the end kills the incoming tangent.
    float s = 0.5f;
    // These are the curve weights at s = 0.5. The outgoing tangent is (2 - 0) / 2 = 1, so the
    // value is 0.5 + 1 + 0.125 = 1.625.
    float h1 = 0.5f, h2 = 0.5f, h3 = 0.125f;
    EXPECT_FLOAT_EQ(TCBSpline(0, 1, 2, 3, s, 0, 0, 0, 1, 0, 0, 1, 1, 1), h1 * 1 + h2 * 2 + h3 * 1);
}

TEST(MathSplineTest, KeyListEvaluation)
{
    CMath_TCBSpline empty;
    // An empty list evaluates to 0, while a single node gives its value at any time.
    EXPECT_EQ(empty.GetValue(0.5f), 0.0f);
    EXPECT_EQ(empty.GetRelativeValue(0, 0.5f), 0.0f);

    CMath_TCBSpline one;
    Fill(one, {Node(2, 7)});
    EXPECT_EQ(one.GetValue(-5), 7.0f);
    EXPECT_EQ(one.GetRelativeValue(3, 0.5f), 7.0f);

    CMath_TCBSpline two;
    // The time range excludes its end: 0.5 gives about 6.136, but time 1, exactly at the last
    // node, gives 0, as does a time before the first.
    Fill(two, {Node(0, 0), Node(1, 10)});
    struct Case { float t, v; };
    // 0.5: before node (-1, -10), after node (11, 10): tangents 10 and 10/11.
    for (const Case& k : {Case{0, 0}, Case{0.5f, 5 + 0.125f * 10 - 0.125f * 10.0f / 11.0f}, Case{1, 0}, Case{-0.1f, 0}})
        EXPECT_FLOAT_EQ(two.GetValue(k.t), k.v) << k.t;
    float out = -1;
    EXPECT_EQ(two.GetValue(0.5f, out), Res_Ok);
    EXPECT_EQ(out, two.GetValue(0.5f));

    // Relative: phantom nodes are flat, so both tangents are 10 x 2/11.
    EXPECT_FLOAT_EQ(two.GetRelativeValue(0, 0.5f), 5.0f);
    EXPECT_EQ(two.GetRelativeValue(9, 1.0f), 10.0f); // clamped to the last segment

    CMath_TCBSpline three;
    // Tension 1 on the last node removes the end tangent, the part that depends on the phantom
    // node after it. That is why evaluation by time and by segment agree here.
    Fill(three, {Node(0, 0), Node(1, 1), Node(2, 2, 1, 0, 0)});
    EXPECT_FLOAT_EQ(three.GetValue(1.5f), three.GetRelativeValue(1, 0.5f));
    EXPECT_EQ(three.Destroy(), Res_Ok);
    EXPECT_EQ(three.GetData()->GetNumItems(), 0u);
    // Destroy releases the storage as well as the nodes.
    EXPECT_EQ(three.GetData()->GetCapacity(), 0u);
}

TEST(MathSplineTest, SaveAndLoadGiveTheKeysBack)
{
    CTestFiles files;
    std::wstring path = files.Path(L"spline.txt");
    CMath_TCBSpline s;
    // These values need more than six decimals to survive, so the byte comparison below fails if
    // the saver writes too few digits. The last key has an earlier time than the second and must
    // stay third.
    Fill(s, {Node(0, 1.5f, 0.1f, -0.2f, 0.3f), Node(0.3333333f, -7.123456789f, 1, 0, -1), Node(2e-7f, 123456.78f)});
    {
        CFile_Saver saver;
        ASSERT_EQ(saver.Save(path.c_str(), 0), Res_Ok);
        saver.Write(0, L"addspline:");
        EXPECT_EQ(s.Save(&saver), Res_Ok);
        EXPECT_EQ(saver.Close(), Res_Ok);
    }
    CFile_Parser p;
    ASSERT_EQ(p.Load(path.c_str(), 0), Res_Ok);
    wchar_t szLine[Parser_LineSize];
    ASSERT_EQ(p.GetBlockLine(szLine), Res_Ok);
    EXPECT_STREQ(szLine, L"addspline:");
    CMath_TCBSpline back;
    // This node must be gone after loading, because Load replaces the list instead of adding to
    // it.
    Fill(back, {Node(5, 5)});
    EXPECT_EQ(back.Load(&p), Res_Ok);
    ASSERT_EQ(back.GetData()->GetNumItems(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
    {
        const CMath_TCBSpline::SNode& a = *(*s.GetData())[i];
        const CMath_TCBSpline::SNode& b = *(*back.GetData())[i];
        EXPECT_EQ(0, memcmp(&a, &b, sizeof(a))) << i;
    }
    EXPECT_EQ(back.GetValue(0.2f), s.GetValue(0.2f));

    // A line without values gives a node of zeros.
    CFile_Parser q;
    q.Write(L"addnode:");
    q.Write(L"addnode: 1 2");
    q.Reset();
    back.Load(&q);
    // Two nodes and not five: the second load also replaced what was there. Values missing from a
    // line become 0.
    ASSERT_EQ(back.GetData()->GetNumItems(), 2u);
    EXPECT_EQ((*back.GetData())[0]->fValue, 0.0f);
    EXPECT_EQ((*back.GetData())[1]->fValue, 2.0f);
    EXPECT_EQ((*back.GetData())[1]->fTension, 0.0f);
}
