// Stored form of a frame.
#include "core_math_vectorspace.h"

// Up to the file and system layers: vector spaces load and save their block text form.
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_system_text.h"

Result CMath_VectorSpace::Save(CFile_Saver* lpSaver)
{
    // A null saver is not an error: nothing is written and the result is still Res_Ok. Load treats
    // a null parser the same way.
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    // The order position, right, up, front must match kAll in Load, or saved frames come back with
    // their vectors swapped.
    lpSaver->Write(0, L"data: %f %f %f %f %f %f %f %f %f %f %f %f", kPosition.x, kPosition.y, kPosition.z, kRight.x,
                   kRight.y, kRight.z, kUp.x, kUp.y, kUp.z, kFront.x, kFront.y, kFront.z);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CMath_VectorSpace::Load(CFile_Parser* lpParser)
{
    if (!lpParser)
        return Res_Ok;
    CMath_Vector3* const kAll[4] = {&kPosition, &kRight, &kUp, &kFront};
    struct SField
    {
        const wchar_t* lpKeyword;
        unsigned long dwFirst, dwVectors;
    };
    // Each entry gives the first index into kAll and the number of vectors: "up:" fills kAll[2]
    // alone, while "data:" fills all four from index 0.
    const SField kFields[] = {
        {L"position:", 0, 1}, {L"right:", 1, 1}, {L"up:", 2, 1}, {L"front:", 3, 1}, {L"data:", 0, 4},
    };
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
        for (const SField& kField : kFields)
        {
            if (!RecognizeWord(kField.lpKeyword, szLine))
                continue;
            // Fields the line does not give keep their values.
            float fValues[12];
            // Preloading the current values lets a short line work: "up: 0 2" sets x and y and
            // keeps z.
            for (unsigned long v = 0; v < kField.dwVectors; ++v)
                for (int c = 0; c < 3; ++c)
                    fValues[v * 3 + c] = kAll[kField.dwFirst + v]->f[c];
            Math_ScanFloats(Math_SkipKeyword(szLine, wcslen(kField.lpKeyword)), fValues, kField.dwVectors * 3);
            for (unsigned long v = 0; v < kField.dwVectors; ++v)
                *kAll[kField.dwFirst + v] = CMath_Vector3(fValues + v * 3);
            // One keyword per line. Unrecognised lines are skipped, and a later line overrides an
            // earlier one for the same vector.
            break;
        }
    return Res_Ok;
}
