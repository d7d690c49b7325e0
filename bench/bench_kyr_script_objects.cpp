// The game's script value objects and its registration:
//  (1) the data of a script of 100 value objects (the eight value types in
//      turn) built and destroyed 1,000 times through the runtime and the
//      constructor callbacks, beside a plain loop that news, Inits and
//      deletes the same objects (target: plain / ours >= 0.5);
//  (2) that data's section saved (message 5) and loaded (message 4) 1,000
//      times, beside the same lines written with CFile_Saver and read with
//      CFile_Parser directly (target >= 0.7);
//  (3) RegisterScriptSystemObjects with the runtime on a fresh script
//      system, beside a loop of bare Register*ByParams calls with the same
//      declarations (target >= 0.8).
// Each figure is the best of five interleaved rounds.
//
//   bench_kyr_script_objects.exe
#include "bench_clock.h"
#include "ulmex_kyr_scripting.h"

#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "core_system_text.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// 100 is not a multiple of 8: twelve full turns make 96, and the last four objects start a
// thirteenth turn. So the first four types get 13 objects each and the other four get 12.
const unsigned long NumObjects = 100, NumRounds = 1000;
// The index into this table is also the index into kTexts and the case number in PlainObjects and
// PlainSection. A type moved or added here must change in all of them, and in each % 8, or the two
// sides no longer do the same work.
const wchar_t* const kTypes[8] = {L"Int",    L"Bool",       L"Float",   L"Float_Interval",
                                  L"String", L"ObjectName", L"Vector3", L"Color"};
const wchar_t* const kTexts[8] = {L"-7", L"1", L"2.5", L"3 1", L"scripts\\tests\\greeting", L"gate", L"1 2 3",
                                  L"0.2 0.4 0.6"};

// Does one object's life without the runtime: new, Init, delete. Init gets the address of a local
// slot in place of one inside script data, and the init record lives on the stack just for this
// call.
template <class T> void PlainObject(const wchar_t* lpText, SScriptInitData* lpRecord)
{
    void* lpSlot = nullptr;
    CEngine_ScriptSystem::SObjectInit kInit = {nullptr, lpText, &lpSlot, lpRecord};
    T* lpObject = new T;
    lpObject->Init(&kInit);
    delete lpObject;
}

// Picks the type by a switch, so the plain side pays for no registered callback or type lookup.
// The default case stands for index 7, the one remainder left.
void PlainObjects(SScriptInitData* lpRecord)
{
    for (unsigned long i = 0; i < NumObjects; ++i)
    {
        const wchar_t* t = kTexts[i % 8];
        switch (i % 8)
        {
        case 0: PlainObject<CScript_Int>(t, lpRecord); break;
        case 1: PlainObject<CScript_Bool>(t, lpRecord); break;
        case 2: PlainObject<CScript_Float>(t, lpRecord); break;
        case 3: PlainObject<CScript_FloatInterval>(t, lpRecord); break;
        case 4: PlainObject<CScript_String>(t, lpRecord); break;
        case 5: PlainObject<CScript_ObjectName>(t, lpRecord); break;
        case 6: PlainObject<CScript_Vector3>(t, lpRecord); break;
        default: PlainObject<CScript_Color>(t, lpRecord); break;
        }
    }
}

// The same lines the objects save, written and read without the runtime.
void PlainSection(CFile_Parser& kText)
{
    // The text is emptied first because the same parser is reused by every round. The saver is
    // closed before the offset goes back to 0 and reading starts.
    CFile_Saver kSaver;
    kText.DestroyData();
    kSaver.SaveToMemory(&kText, 0);
    // Indices 4 and 5 share one word. The switch below writes no setdata line for them, so 24 of
    // the 100 blocks have nothing between their braces.
    static const wchar_t* const kWords[8] = {L"int",        L"bool",       L"float",   L"floatinterval",
                                             L"objectname", L"objectname", L"vector3", L"color"};
    for (unsigned long i = 0; i < NumObjects; ++i)
    {
        kSaver.Write(0, L"addobject: %s", kWords[i % 8]);
        kSaver.StartBlock();
        switch (i % 8)
        {
        case 0: kSaver.Write(0, L"setdata: %d", -7); break;
        case 1: kSaver.Write(0, L"setdata: %d", 1); break;
        case 2: kSaver.Write(0, L"setdata: %f", 2.5); break;
        case 3: kSaver.Write(0, L"setdata: %f %f", 3.0, 3.01); break;
        case 6: kSaver.Write(0, L"setdata: %f %f %f", 1.0, 2.0, 3.0); break;
        case 7: kSaver.Write(0, L"setdata: %f %f %f", 0.2, 0.4, 0.6); break;
        default: break;
        }
        kSaver.EndBlock();
    }
    kSaver.Close();
    kText.SetOffset(0);
    wchar_t szLine[Parser_LineSize];
    float a[3] = {};
    int iValue = 0;
    // The scan format is chosen by i, not by the text, so the inner loop has to end once per
    // object's block to keep i in step with the lines.
    for (unsigned long i = 0; i < NumObjects; ++i)
        while (kText.GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"setdata:", szLine) && MoveString(szLine, nullptr) == Res_Ok)
            {
                // Int and Bool are scanned as whole numbers, everything else with one format for
                // up to three floats. swscanf stops where the values end: a Float fills a[0]
                // alone, and the rest of the array keeps older numbers, which nothing reads.
                if (i % 8 < 2)
                    swscanf(szLine, L"%d", &iValue);
                else
                    swscanf(szLine, L"%f %f %f", &a[0], &a[1], &a[2]);
            }
}

// Records what the library registers, for the bare loop.
class CRecorder : public CEngine_ScriptSystem
{
public:
    // One registration call as it arrived. iKind is 0 for an event, 1 for an object type and 2 for
    // a function; the bare loop in main picks the call to repeat by it. The pointer that does not
    // belong to the kind is null.
    struct SEntry
    {
        int iKind;
        std::vector<std::wstring> kLines;
        PFN_ScriptFunction lpFunction;
        PFN_ScriptObjectCallback lpCallback;
    };
    // The three overrides store the call instead of passing it to the base class, and report
    // success to the caller.
    Result RegisterEventByParams(const wchar_t** d) override { return Add(0, d, nullptr, nullptr); }
    Result RegisterObjectTypeByParams(PFN_ScriptObjectCallback c, const wchar_t** d) override
    {
        return Add(1, d, nullptr, c);
    }
    Result RegisterFunctionByParams(PFN_ScriptFunction f, const wchar_t** d) override { return Add(2, d, f, nullptr); }
    std::vector<SEntry> kEntries;

private:
    // Copies the strings up to the null that ends the list, so the entry does not depend on the
    // caller's array. The null itself is not stored; a null list gives an entry with no lines.
    Result Add(int iKind, const wchar_t** d, PFN_ScriptFunction f, PFN_ScriptObjectCallback c)
    {
        SEntry k = {iKind, {}, f, c};
        for (; d && *d; ++d)
            k.kLines.push_back(*d);
        kEntries.push_back(k);
        return Res_Ok;
    }
};

// Times one run and keeps the smallest time in dBest. Zero means nothing measured yet, so each
// total must start at 0: runs of 0.5, 0.4 and 0.6 s leave 0.5, 0.4 and 0.4.
template <class F> double Best(F&& kRun, double& dBest)
{
    double t = Now();
    kRun();
    t = Now() - t;
    if (dBest == 0.0 || t < dBest)
        dBest = t;
    return t;
}
} // namespace

int main()
{
    CEngine_ScriptSystem kSystem;
    // Must come before the script template is filled below, which looks up the type indices by
    // name.
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    CSys_Language kLanguage;
    kLanguage.AppendFromFile(L"languages\\kyr\\english\\script_tests.txt", 0);
    CG_Renderer kRenderer;
    kRenderer.SetLanguage(&kLanguage);
    SScriptInitData kRecord = {};
    kRecord.lpGuiRenderer = &kRenderer;
    kSystem.SetUserData(&kRecord);

    CEngine_Script kScript;
    for (unsigned long i = 0; i < NumObjects; ++i)
        kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(kTypes[i % 8]), kTexts[i % 8]);

    // Declarations as the library hands them out, for the bare loop.
    CRecorder kRecorder;
    // The recorder takes the place of a script system, so the library's own declarations end up in
    // kEntries, in call order.
    RegisterScriptSystemObjects(kRecorder, nullptr, 1);
    std::vector<std::vector<const wchar_t*>> kDeclarations;
    // The reference matters: the pointers taken below point into the strings held by kRecorder. A
    // copied entry would leave them dangling, and so would changing kEntries afterwards.
    for (const CRecorder::SEntry& k : kRecorder.kEntries)
    {
        std::vector<const wchar_t*> kLines;
        for (const std::wstring& kLine : k.kLines)
            kLines.push_back(kLine.c_str());
        // Puts back the closing null that the recorder dropped.
        kLines.push_back(nullptr);
        kDeclarations.push_back(kLines);
    }

    double dOurs = 0, dPlain = 0, dSaveLoad = 0, dPlainLines = 0, dRegister = 0, dBare = 0;
    CEngine_ScriptData kData;
    CFile_Parser kSection, kPlainSection;
    const unsigned long RegisterRounds = 1000;
    for (int r = 0; r < 5; ++r)
    {
        Best([&] {
            for (unsigned long n = 0; n < NumRounds; ++n)
            {
                kSystem.CreateScriptDataFromScript(kData, kScript);
                kSystem.DestroyScriptData(&kData);
            }
        }, dOurs);
        Best([&] {
            for (unsigned long n = 0; n < NumRounds; ++n)
                PlainObjects(&kRecord);
        }, dPlain);

        // Built outside the timed part, so that part (2) measures saving and loading alone.
        kSystem.CreateScriptDataFromScript(kData, kScript);
        Best([&] {
            for (unsigned long n = 0; n < NumRounds; ++n)
            {
                CFile_Saver kSaver;
                kSection.DestroyData();
                kSaver.SaveToMemory(&kSection, 0);
                kSystem.SendMessageToObjects(&kData, 5, 0, &kSaver);
                kSaver.Close();
                kSection.SetOffset(0);
                // Loads into the same objects that have just written the section.
                kSystem.SendMessageToObjects(&kData, 4, 0, &kSection);
            }
        }, dSaveLoad);
        // Frees the objects before the next round builds into kData again.
        kSystem.DestroyScriptData(&kData);
        Best([&] {
            for (unsigned long n = 0; n < NumRounds; ++n)
                PlainSection(kPlainSection);
        }, dPlainLines);

        Best([&] {
            for (unsigned long n = 0; n < RegisterRounds; ++n)
            {
                // A new system each time, so no round meets names that are already registered. Its
                // construction and destruction count in the time, as they do in the bare loop.
                CEngine_ScriptSystem kFresh;
                RegisterScriptSystemObjects(kFresh, nullptr, 1);
            }
        }, dRegister);
        Best([&] {
            for (unsigned long n = 0; n < RegisterRounds; ++n)
            {
                CEngine_ScriptSystem kFresh;
                for (size_t i = 0; i < kDeclarations.size(); ++i)
                {
                    const wchar_t** d = kDeclarations[i].data();
                    // Entry i and declaration i belong together, since kDeclarations was filled in
                    // the order of kEntries.
                    const CRecorder::SEntry& e = kRecorder.kEntries[i];
                    if (e.iKind == 0)
                        kFresh.RegisterEventByParams(d);
                    else if (e.iKind == 1)
                        kFresh.RegisterObjectTypeByParams(e.lpCallback, d);
                    else
                        kFresh.RegisterFunctionByParams(e.lpFunction, d);
                }
            }
        }, dBare);
    }
    const double dObjects = static_cast<double>(NumObjects * NumRounds);
    wprintf(L"(1) script data of %lu objects, built and destroyed %lu times\n", NumObjects, NumRounds);
    wprintf(L"    ours:  %10.0f objects/s (%.3f s)\n", dObjects / dOurs, dOurs);
    wprintf(L"    plain: %10.0f objects/s (%.3f s)\n", dObjects / dPlain, dPlain);
    // Times are divided plain by ours, so a higher figure is better for the runtime: 0.1 s plain
    // against 0.2 s ours gives 0.50, just on target.
    wprintf(L"    ratio plain / ours: %.2f (target 0.5)\n", dPlain / dOurs);
    wprintf(L"(2) its section saved and loaded %lu times\n", NumRounds);
    wprintf(L"    ours:  %10.0f objects/s (%.3f s)\n", dObjects / dSaveLoad, dSaveLoad);
    wprintf(L"    plain: %10.0f objects/s (%.3f s)\n", dObjects / dPlainLines, dPlainLines);
    wprintf(L"    ratio plain / ours: %.2f (target 0.7)\n", dPlainLines / dSaveLoad);
    wprintf(L"(3) %lu declarations registered %lu times\n", static_cast<unsigned long>(kDeclarations.size()),
            RegisterRounds);
    wprintf(L"    ours:  %.3f s\n", dRegister);
    wprintf(L"    bare:  %.3f s\n", dBare);
    wprintf(L"    ratio bare / ours: %.2f (target 0.8)\n", dBare / dRegister);
    return 0;
}
