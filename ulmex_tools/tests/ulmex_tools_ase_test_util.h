// Helpers of the ASE reader tests: the scene texts of tests/data, texts
// built in memory, and member comparisons.
#pragma once

#include "ulmex_tools_ase.h"

#include "core_file_parser.h"
#include "core_system_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace asetest
{
typedef CFileFormat_Ase Ase;

inline std::wstring Fixture(const wchar_t* lpName) { return std::wstring(ULMEX_TOOLS_TEST_DATA) + lpName; }

// Reads a scene text of tests/data into the document.
inline ::testing::AssertionResult LoadFixture(Ase& kDocument, const wchar_t* lpName)
{
    if (kDocument.LoadFromFile(Fixture(lpName).c_str(), nullptr) != Res_Ok)
        return ::testing::AssertionFailure() << "cannot read the fixture";
    return ::testing::AssertionSuccess();
}

// Reads a text held in memory (8-bit, as the exporters write it).
inline void LoadText(Ase& kDocument, const std::string& kText)
{
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
    kDocument.Load(&kParser, nullptr);
}

inline std::wstring Text(const CSys_String& kString) { return kString.Get() ? kString.Get() : L""; }

inline ::testing::AssertionResult Near(const CMath_Vector3& v, float x, float y, float z)
{
    if (std::fabs(v.x - x) < 1e-5f && std::fabs(v.y - y) < 1e-5f && std::fabs(v.z - z) < 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") instead of (" << x << ", "
                                         << y << ", " << z << ")";
}

inline ::testing::AssertionResult NearRGB(const CMath_Color& c, float r, float g, float b)
{
    return Near(CMath_Vector3(c.r, c.g, c.b), r, g, b);
}

// A matrix row's first three columns and the fourth.
inline ::testing::AssertionResult Row(const CMath_Matrix4x4& m, int iRow, float a, float b, float c)
{
    const float* p = m.f + 4 * iRow;
    float fLast = iRow == 3 ? 1.0f : 0.0f;
    if (p[3] != fLast)
        return ::testing::AssertionFailure() << "column 3 of row " << iRow << " is " << p[3];
    return Near(CMath_Vector3(p[0], p[1], p[2]), a, b, c);
}
} // namespace asetest
