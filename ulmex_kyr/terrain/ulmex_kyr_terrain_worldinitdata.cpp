/*
 * Reads the seven settings of a level's map from a text block, works out the sector grid from them
 * and answers which sectors lie at or around a position. Load fills the raw fields and then calls
 * Derive, which computes the sector counts and the sizes in metres that the queries depend on. The
 * queries check the sector counts first, so a map without sectors gives index 0 or an empty box
 * instead of a bad range. Save writes just the raw settings, since the next Load derives the rest
 * again.
 */
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_templates.h"

#include <climits>
#include <cmath>
#include <cwchar>

namespace
{
// A product of two sizes from the file, held within the int range.
int SaturatedProduct(int a, int b)
{
    // One factor is widened before multiplying, else the product would overflow as an int: 100000
    // x 100000 is held at INT_MAX.
    long long q = static_cast<long long>(a) * b;
    return q > INT_MAX ? INT_MAX : q < INT_MIN ? INT_MIN : static_cast<int>(q);
}

// floor(fValue) clamped to 0 ... iCount - 1 in float first, so that NaN and
// values beyond the int range give a valid index (NaN counts as 0).
int ClampedIndex(float fValue, int iCount)
{
    // Without this the upper bound below would be -1. With a count of 3, the value 3.7 floors to 3
    // and is clamped to 2, and -0.2 floors to -1 and gives 0.
    if (iCount <= 0)
        return 0;
    return static_cast<int>(Clamp<float>(std::floor(fValue), 0.0f, static_cast<float>(iCount - 1)));
}

// c - radius and c + radius + 1 clamped as the box rules say, in 64 bits so
// that large radii cannot overflow.
void BoxRange(int iCentre, int iRadius, int iCount, int& iFirst, int& iEnd)
{
    // Needs a count of at least 1, which the caller checks. Centre 1 with radius 2 of 10 sectors
    // gives -1 and 4, clamped to 0 and 4, so sectors 0 to 3. A centre of 12 with radius 1 gives 11
    // and 14, clamped to 9 and 10: for a radius of 0 or more, at least one border sector remains.
    long long qFirst = static_cast<long long>(iCentre) - iRadius;
    long long qEnd = static_cast<long long>(iCentre) + iRadius + 1;
    iFirst = static_cast<int>(Clamp<long long>(qFirst, 0, iCount - 1));
    iEnd = static_cast<int>(Clamp<long long>(qEnd, 1, iCount));
}

// The value comes as a double so that one format serves the whole numbers and the square size
// alike.
void LogUnusable(const wchar_t* lpKey, double dValue, const wchar_t* lpConsequence)
{
    if (Log)
        Log->Write(Log_Warning, L"Kyr::CKyr_WorldInitData: \"%s %g\" is not a usable size; %s", lpKey, dValue,
                   lpConsequence);
}
} // namespace

CKyr_WorldInitData::CKyr_WorldInitData()
    : iLookupsPerSquare(0), iLookupsPerSector(0), fLookupSizeInMeters(0.0f), iMapWidth(0), iMapHeight(0),
      iSectorWidth(0), iSectorHeight(0), fSquareSize(0.0f), iNumSectorsPerMapWidth(0), iNumSectorsPerMapHeight(0),
      fSectorFloatWidth(0.0f), fSectorFloatHeight(0.0f), fMapFloatWidth(0.0f), fMapFloatHeight(0.0f),
      kRenderOrigin(0.0f, 0.0f, 0.0f)
{
}

CKyr_WorldInitData::~CKyr_WorldInitData() {}

Result CKyr_WorldInitData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (lpCallback)
        lpCallback->Begin();
    strWaterMaterial.Clear();

    struct SIntKey
    {
        const wchar_t* lpKey;
        int* lpValue;
    };
    // Each row ties a keyword to the field it fills; a new whole-number key needs a row here and a
    // matching line in Save.
    const SIntKey kIntKeys[] = {{L"addlookuptexelspersquare:", &iLookupsPerSquare},
                                {L"addmapwidth:", &iMapWidth},
                                {L"addmapheight:", &iMapHeight},
                                {L"addsectorwidth:", &iSectorWidth},
                                {L"addsectorheight:", &iSectorHeight}};
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        for (const SIntKey& kKey : kIntKeys)
            if (RecognizeWord(kKey.lpKey, szLine))
            {
                // The keyword is cut from a copy, because szLine is still tested against the
                // remaining keywords. Both buffers have the parser's line size, so the copy fits.
                wchar_t szValue[Parser_LineSize];
                wcscpy(szValue, szLine);
                MoveString(szValue, nullptr);
                int iValue = 0;
                // Scanning into a local keeps the field untouched on failure. A value such as 12.7
                // is read as 12, as %d stops at the point.
                if (swscanf(szValue, L"%d", &iValue) == 1)
                    *kKey.lpValue = iValue;
            }
        if (RecognizeWord(L"addsquaresize:", szLine))
        {
            wchar_t szValue[Parser_LineSize];
            wcscpy(szValue, szLine);
            MoveString(szValue, nullptr);
            float fValue = 0.0f;
            if (swscanf(szValue, L"%f", &fValue) == 1)
                fSquareSize = fValue;
        }
        if (RecognizeWord(L"watermaterial:", szLine))
        {
            // The whole rest of the line, blanks kept; the keyword alone
            // leaves nothing.
            wchar_t szValue[Parser_LineSize];
            wcscpy(szValue, szLine);
            if (MoveString(szValue, nullptr) != Res_Ok)
                szValue[0] = 0;
            // Passed as an argument and not as the format, so a percent sign in the name stays
            // plain text.
            strWaterMaterial.Write(L"%s", szValue);
        }
    }
    // Runs after the last line, since the keys may come in any order and the derived fields
    // combine several of them.
    Derive();

    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

// Negative map sizes are put right first, because the products and divisions below use them. Each
// warning is written before its value is replaced, so the log shows what was read.
void CKyr_WorldInitData::Derive()
{
    if (iMapWidth < 0)
    {
        LogUnusable(L"addmapwidth:", iMapWidth, L"the map is read as 0 squares wide");
        iMapWidth = 0;
    }
    if (iMapHeight < 0)
    {
        LogUnusable(L"addmapheight:", iMapHeight, L"the map is read as 0 squares high");
        iMapHeight = 0;
    }

    iLookupsPerSector = SaturatedProduct(iSectorWidth, iLookupsPerSquare);
    fSectorFloatWidth = static_cast<float>(iSectorWidth) * fSquareSize;
    fSectorFloatHeight = static_cast<float>(iSectorHeight) * fSquareSize;
    fMapFloatWidth = static_cast<float>(iMapWidth) * fSquareSize;
    fMapFloatHeight = static_cast<float>(iMapHeight) * fSquareSize;

    // Integer division by zero ends the program: such values give no sectors
    // (and no lookup size) instead.
    fLookupSizeInMeters = 0.0f;
    // A square of 2 metres with 4 lookups gives 0.5 metres for each.
    if (iLookupsPerSquare > 0)
        fLookupSizeInMeters = fSquareSize / static_cast<float>(iLookupsPerSquare);
    else
        LogUnusable(L"addlookuptexelspersquare:", iLookupsPerSquare, L"no lookup size");
    iNumSectorsPerMapWidth = 0;
    if (iSectorWidth > 0)
        iNumSectorsPerMapWidth = iMapWidth / iSectorWidth;
    else
        LogUnusable(L"addsectorwidth:", iSectorWidth, L"no sectors across the map");
    iNumSectorsPerMapHeight = 0;
    if (iSectorHeight > 0)
        iNumSectorsPerMapHeight = iMapHeight / iSectorHeight;
    else
        LogUnusable(L"addsectorheight:", iSectorHeight, L"no sectors along the map");
    // The negated comparison also catches NaN, which fails every ordering test. The value is only
    // logged and stays as it is.
    if (!(fSquareSize > 0.0f) || !std::isfinite(fSquareSize))
        LogUnusable(L"addsquaresize:", fSquareSize, L"the map has no extent");
}

Result CKyr_WorldInitData::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"addlookuptexelspersquare: %d", iLookupsPerSquare);
    lpSaver->Write(0, L"addmapwidth: %d", iMapWidth);
    lpSaver->Write(0, L"addmapheight: %d", iMapHeight);
    lpSaver->Write(0, L"addsectorwidth: %d", iSectorWidth);
    lpSaver->Write(0, L"addsectorheight: %d", iSectorHeight);
    // Six decimals bound what survives a save: 0.1234567 comes back as 0.123457.
    lpSaver->Write(0, L"addsquaresize: %f", static_cast<double>(fSquareSize));
    lpSaver->Write(0, L"watermaterial: %s", strWaterMaterial.Get());
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CKyr_WorldInitData::GetVectorInfo(const CMath_Vector3& kPosition, int& iColumn, int& iRow) const
{
    iColumn = iRow = 0;
    if (iNumSectorsPerMapWidth <= 0 || iNumSectorsPerMapHeight <= 0)
        return Res_Ok;
    // With sectors 32 metres wide, x = 70 gives 2.1875 and so column 2. A square size of 0 makes
    // the quotient infinite or NaN, which ClampedIndex has to take.
    iColumn = ClampedIndex(kPosition.x / fSectorFloatWidth, iNumSectorsPerMapWidth);
    iRow = ClampedIndex(kPosition.z / fSectorFloatHeight, iNumSectorsPerMapHeight);
    return Res_Ok;
}

Result CKyr_WorldInitData::GetSectorBoxIndices(int iColumn, int iRow, int iRadius, int& iFirstColumn, int& iFirstRow,
                                               int& iEndColumn, int& iEndRow) const
{
    if (iNumSectorsPerMapWidth <= 0 || iNumSectorsPerMapHeight <= 0)
    {
        iFirstColumn = iFirstRow = iEndColumn = iEndRow = 0;
        return Res_Ok;
    }
    BoxRange(iColumn, iRadius, iNumSectorsPerMapWidth, iFirstColumn, iEndColumn);
    BoxRange(iRow, iRadius, iNumSectorsPerMapHeight, iFirstRow, iEndRow);
    return Res_Ok;
}

Result CKyr_WorldInitData::GetSectorBoxIndices(const CMath_Vector3& kPosition, int iRadius, int& iFirstColumn,
                                               int& iFirstRow, int& iEndColumn, int& iEndRow) const
{
    int iColumn = 0, iRow = 0;
    // The position is clamped to the grid first, so a point off the map gets the box around its
    // nearest border sector.
    GetVectorInfo(kPosition, iColumn, iRow);
    return GetSectorBoxIndices(iColumn, iRow, iRadius, iFirstColumn, iFirstRow, iEndColumn, iEndRow);
}
