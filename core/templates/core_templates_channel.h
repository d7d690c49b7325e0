// TChannelList: a keyframe curve, keys of a time and N values, read by holding,
// linear interpolation or the tension-continuity-bias spline.
//
// With the spline look-ups values 0, 1 and 2 of a key are its tension,
// continuity and bias and values 3 to N - 1 the animated channels. Keys must be
// in the order of rising time; Add appends and Delete moves the last key into
// the gap, so owners call SortData after either.
//
// Every look-up takes a cursor owned by the caller: a key index, or
// Channel_NoCursor. The look-up tries the cursor's interval first and stores
// the interval it used, so callers moving forward in time skip the search.
#pragma once

// Up to the file layer: channels load and save their block text form.
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_curve.h"
#include "core_math_text.h"
#include "core_templates.h"

#include <cmath>
#include <cstring>
#include <cwchar>

class CFile_IOObject;
class CFile_Parser;
class CFile_IOCallback;

enum : unsigned long { Channel_NoCursor = 0xFFFFFFFFul };

namespace ChannelListDetail
{
// The block reader and the storable base are reached through the template
// parameter, so this header may be pulled in (through core_templates.h) while
// their own headers are still being read; they are complete at instantiation.
template <class T> struct STypes
{
    typedef CFile_IOObject Base;
    typedef CFile_Parser Parser;
};

// Time order used by the sort: a time that is not a number sorts last.
inline bool TimeBefore(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }
} // namespace ChannelListDetail

template <class T, unsigned long N> class TChannelList : public ChannelListDetail::STypes<T>::Base
{
    typedef typename ChannelListDetail::STypes<T>::Parser Parser;

public:
    struct SData
    {
        T fTime;
        T fValue[N];
    };

    TChannelList() {}
    TChannelList(const TChannelList& kOther) : ChannelListDetail::STypes<T>::Base(kOther) { CopyKeys(kOther); }
    ~TChannelList() override {}

    Result Load(Parser* lpParser, CFile_IOCallback*) override { return LoadHelper(lpParser, nullptr); }

    // Replaces the keys with the block's "addnode:" (and "addbnodes:") lines.
    Result LoadHelper(Parser* lpParser, CFile_IOCallback*)
    {
        kKeys.DeleteAll();
        if (!lpParser)
            return Res_Ok;
        wchar_t szLine[2048];
        while (lpParser->GetBlockLine(szLine))
        {
            if (Math_StartsWith(szLine, L"addnode:"))
            {
                SData* lpKey = kKeys.Add();
                if (!lpKey)
                    break;
                // Fields the line does not give are 0.
                T fFields[1 + N] = {};
                Math_ScanFloats(szLine + 8, fFields, 1 + N);
                lpKey->fTime = fFields[0];
                for (unsigned long i = 0; i < N; ++i)
                    lpKey->fValue[i] = fFields[1 + i];
            }
            else if (N != 3 && Math_StartsWith(szLine, L"addbnodes:"))
                LoadBinaryKeys(lpParser, szLine + 10);
        }
        return Res_Ok;
    }

    // "{", one "addnode: time values" line per key, "}".
    Result Save(CFile_Saver* lpSaver) override
    {
        if (!lpSaver)
            return Res_Ok;
        lpSaver->StartBlock();
        for (unsigned long k = 0; k < kKeys.GetNumItems(); ++k)
        {
            const SData& kKey = *kKeys[k];
            wchar_t szValues[N * 64 + 1];
            unsigned long dwUsed = 0;
            szValues[0] = 0;
            for (unsigned long i = 0; i < N; ++i)
            {
                int iWritten = _snwprintf(szValues + dwUsed, N * 64 - dwUsed, L" %f", static_cast<double>(kKey.fValue[i]));
                if (iWritten < 0)
                    break;
                dwUsed += static_cast<unsigned long>(iWritten);
            }
            szValues[dwUsed] = 0;
            lpSaver->Write(0, L"addnode: %f%s", static_cast<double>(kKey.fTime), szValues);
        }
        lpSaver->EndBlock();
        return Res_Ok;
    }

    int operator=(const TChannelList& kOther)
    {
        if (this != &kOther)
        {
            kKeys.DeleteAll();
            CopyKeys(kOther);
        }
        return 1;
    }

    // Appends a key with unset contents; null when the array cannot grow.
    SData* Add() { return kKeys.Add(); }
    Result Delete(unsigned long dwIndex) { return kKeys.Delete(dwIndex); }
    Result DeleteAll() { return kKeys.DeleteAll(); }
    TArray<SData>* GetData() { return &kKeys; }
    unsigned long GetNumChannels() const { return N; }

    // Stable bubble sort by time; a tracked index follows its key.
    Result SortData(unsigned long* lpTracked)
    {
        unsigned long n = kKeys.GetNumItems();
        if (n < 2)
            return Res_Ok;
        SData* lpKeys = kKeys.GetData();
        for (bool bSwapped = true; bSwapped;)
        {
            bSwapped = false;
            for (unsigned long i = 0; i + 1 < n; ++i)
            {
                if (!ChannelListDetail::TimeBefore(lpKeys[i + 1].fTime, lpKeys[i].fTime))
                    continue;
                SData kTemp = lpKeys[i];
                lpKeys[i] = lpKeys[i + 1];
                lpKeys[i + 1] = kTemp;
                bSwapped = true;
                if (lpTracked)
                {
                    if (*lpTracked == i)
                        *lpTracked = i + 1;
                    else if (*lpTracked == i + 1)
                        *lpTracked = i;
                }
            }
        }
        return Res_Ok;
    }

    T GetTCBInterpolation(T t, unsigned long dwChannel, unsigned long& dwCursor)
    {
        if (dwChannel < 3 || dwChannel >= N || kKeys.GetNumItems() == 0)
        {
            dwCursor = Channel_NoCursor;
            return 0;
        }
        unsigned long a;
        const SData* lpEnd = Locate(t, dwCursor, a);
        if (lpEnd)
            return lpEnd->fValue[dwChannel];
        if (a == Channel_NoCursor)
            return 0;
        SData P0, P3;
        Neighbours(a, P0, P3);
        return TCBValue(a, P0, P3, t, dwChannel);
    }

    Result GetTCBInterpolationAll(T t, SData& kOut, unsigned long& dwCursor)
    {
        if (kKeys.GetNumItems() == 0)
        {
            dwCursor = Channel_NoCursor;
            return Res_Error;
        }
        unsigned long a;
        if (const SData* lpEnd = Locate(t, dwCursor, a))
        {
            std::memcpy(kOut.fValue, lpEnd->fValue, sizeof(kOut.fValue));
            return Res_Ok;
        }
        if (a == Channel_NoCursor)
            return Res_Error;
        SData P0, P3;
        Neighbours(a, P0, P3);
        for (unsigned long c = 3; c < N; ++c)
            kOut.fValue[c] = TCBValue(a, P0, P3, t, c);
        return Res_Ok;
    }

    Result GetLinearInterpolationAll(T t, SData& kOut, unsigned long& dwCursor)
    {
        kOut.fTime = t;
        if (kKeys.GetNumItems() == 0)
        {
            dwCursor = Channel_NoCursor;
            ZeroValues(kOut);
            return Res_Ok;
        }
        unsigned long a;
        if (const SData* lpEnd = Locate(t, dwCursor, a))
        {
            std::memcpy(kOut.fValue, lpEnd->fValue, sizeof(kOut.fValue));
            return Res_Ok;
        }
        if (a == Channel_NoCursor)
        {
            ZeroValues(kOut);
            return Res_Ok;
        }
        const SData& k0 = *kKeys[a];
        const SData& k1 = *kKeys[a + 1];
        // Keys of equal time: the later key holds.
        if (!(k1.fTime > k0.fTime))
        {
            std::memcpy(kOut.fValue, k1.fValue, sizeof(kOut.fValue));
            return Res_Ok;
        }
        T s = (t - k0.fTime) / (k1.fTime - k0.fTime);
        for (unsigned long c = 0; c < N; ++c)
            kOut.fValue[c] = k0.fValue[c] + s * (k1.fValue[c] - k0.fValue[c]);
        return Res_Ok;
    }

    // The value of the key at the start of the interval, held.
    T GetStepInterpolation(T t, unsigned long dwChannel, unsigned long& dwCursor)
    {
        if (dwChannel >= N || kKeys.GetNumItems() == 0)
        {
            dwCursor = Channel_NoCursor;
            return 0;
        }
        unsigned long a;
        if (const SData* lpEnd = Locate(t, dwCursor, a))
            return lpEnd->fValue[dwChannel];
        return a == Channel_NoCursor ? 0 : kKeys[a]->fValue[dwChannel];
    }

    // A key, or before the first (after the last) a copy of the first (last)
    // key one time unit earlier (later).
    Result GetControlPoint(int iIndex, SData& kOut)
    {
        unsigned long n = kKeys.GetNumItems();
        if (n == 0)
            return Res_Error;
        if (iIndex < 0)
        {
            kOut = *kKeys[0];
            kOut.fTime -= 1;
        }
        else if (static_cast<unsigned long>(iIndex) < n)
            kOut = *kKeys[static_cast<unsigned long>(iIndex)];
        else
        {
            kOut = *kKeys[n - 1];
            kOut.fTime += 1;
        }
        return Res_Ok;
    }

    // The first interval i with time(i) <= t <= time(i + 1), or Channel_NoCursor.
    unsigned long _GetInterval(T t)
    {
        unsigned long n = kKeys.GetNumItems();
        if (n == 0)
        {
            if (CFile_Saver* lpLog = Log)
                lpLog->Write(1, L"%s %d", L"TChannelList<float,4>::_GetInterval", 714);
            return Channel_NoCursor;
        }
        const SData* lpKeys = kKeys.GetData();
        for (unsigned long i = 0; i + 1 < n; ++i)
            if (lpKeys[i].fTime <= t && t <= lpKeys[i + 1].fTime)
                return i;
        return Channel_NoCursor;
    }

    Result _ValidateCachedIndex(T t, unsigned long& dwCursor)
    {
        if (dwCursor != Channel_NoCursor && dwCursor + 1 < kKeys.GetNumItems() && kKeys[dwCursor]->fTime <= t &&
            t <= kKeys[dwCursor + 1]->fTime)
            return Res_Ok;
        dwCursor = Channel_NoCursor;
        return Res_Error;
    }

private:
    void CopyKeys(const TChannelList& kOther)
    {
        for (unsigned long i = 0; i < kOther.kKeys.GetNumItems(); ++i)
            if (SData* lpKey = kKeys.Add())
                *lpKey = *kOther.kKeys[i];
    }

    static void ZeroValues(SData& kOut)
    {
        for (T& v : kOut.fValue)
            v = 0;
    }

    // The ends, shared by every look-up (keys present): gives the key whose
    // values stand for t, or null with a the interval that holds t
    // (Channel_NoCursor when none does).
    const SData* Locate(T t, unsigned long& dwCursor, unsigned long& a)
    {
        unsigned long n = kKeys.GetNumItems();
        a = Channel_NoCursor;
        if (n == 1 || t <= kKeys[0]->fTime)
        {
            dwCursor = 0;
            return kKeys[0];
        }
        if (t >= kKeys[n - 1]->fTime)
        {
            dwCursor = n - 1;
            return kKeys[n - 1];
        }
        unsigned long dwPrevious = dwCursor;
        a = _ValidateCachedIndex(t, dwCursor) ? dwCursor : Advance(t, dwPrevious);
        if (a != Channel_NoCursor)
            dwCursor = a;
        return nullptr;
    }

    // Rising times: the interval is found by walking on from the one last
    // used (the walk stops at the first interval that holds t, as the search
    // does); anything else searches from the start.
    unsigned long Advance(T t, unsigned long dwPrevious)
    {
        unsigned long n = kKeys.GetNumItems();
        if (dwPrevious == Channel_NoCursor || dwPrevious + 1 >= n || !(kKeys[dwPrevious]->fTime <= t))
            return _GetInterval(t);
        const SData* lpKeys = kKeys.GetData();
        for (unsigned long i = dwPrevious; i + 1 < n; ++i)
        {
            if (!(lpKeys[i].fTime <= lpKeys[i + 1].fTime))
                return _GetInterval(t);
            if (t <= lpKeys[i + 1].fTime)
                return lpKeys[i].fTime <= t ? i : _GetInterval(t);
        }
        return _GetInterval(t);
    }

    // The keys around interval a; phantom copies of the end keys one time
    // unit beyond them where the list ends.
    void Neighbours(unsigned long a, SData& P0, SData& P3)
    {
        unsigned long n = kKeys.GetNumItems();
        if (a == 0)
        {
            P0 = *kKeys[0];
            P0.fTime -= 1;
        }
        else
            P0 = *kKeys[a - 1];
        if (a + 2 == n)
        {
            P3 = *kKeys[n - 1];
            P3.fTime += 1;
        }
        else
            P3 = *kKeys[a + 2];
    }

    T TCBValue(unsigned long a, const SData& P0, const SData& P3, T t, unsigned long c)
    {
        const SData& P1 = *kKeys[a];
        const SData& P2 = *kKeys[a + 1];
        if (!(P2.fTime > P1.fTime))
            return P2.fValue[c];
        T s = (t - P1.fTime) / (P2.fTime - P1.fTime);
        return TCBSpline(P0.fValue[c], P1.fValue[c], P2.fValue[c], P3.fValue[c], s, P1.fValue[0], P1.fValue[1],
                         P1.fValue[2], P2.fValue[0], P2.fValue[1], P2.fValue[2], P1.fTime - P0.fTime,
                         P2.fTime - P1.fTime, P3.fTime - P2.fTime);
    }

    // "addbnodes: count", then count keys as raw little-endian floats right
    // after the line's end (CR LF, CR or LF; 8-bit or UTF-16). Keys are
    // replaced only when all bytes are there.
    void LoadBinaryKeys(Parser* lpParser, const wchar_t* lpCount)
    {
        unsigned long dwCount = static_cast<unsigned long>(std::wcstoul(lpCount, nullptr, 10));
        SkipLineFeedAfterReturn(lpParser);
        if (dwCount == 0)
            return;
        unsigned long long qwBytes = static_cast<unsigned long long>(dwCount) * sizeof(SData);
        unsigned long dwOffset = lpParser->GetOffset();
        unsigned long dwRemaining = lpParser->GetSize() > dwOffset ? lpParser->GetSize() - dwOffset : 0;
        if (qwBytes > dwRemaining)
        {
            if (CFile_Saver* lpLog = Log)
                lpLog->Write(2, L"Core::TChannelList: %u binary keys announced, only %u bytes left in \"%s\"", dwCount,
                             dwRemaining, lpParser->GetFilename());
            return;
        }
        if (!kKeys.CreateMultiple(dwCount))
            return;
        lpParser->Read(kKeys.GetData(), static_cast<unsigned long>(qwBytes));
    }

    // The line reader stops behind the CR or LF that ended the line; of a
    // CR LF pair the LF is still ahead (one byte in 8-bit text, two in UTF-16).
    static void SkipLineFeedAfterReturn(Parser* lpParser)
    {
        const unsigned long dwUnit = lpParser->GetUnicode() ? 2 : 1;
        const unsigned long dwOffset = lpParser->GetOffset();
        const unsigned char* p = lpParser->GetData();
        if (!p || dwOffset < dwUnit || dwOffset + dwUnit > lpParser->GetSize())
            return;
        auto fnIs = [&](unsigned long dwAt, unsigned char c) { return p[dwAt] == c && (dwUnit == 1 || p[dwAt + 1] == 0); };
        if (fnIs(dwOffset - dwUnit, 13) && fnIs(dwOffset, 10))
            lpParser->SetOffset(dwOffset + dwUnit);
    }

    TArray<SData> kKeys;
};
