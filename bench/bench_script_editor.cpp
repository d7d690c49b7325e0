// Script editor speed: 300 declared node kinds and a script graph of 500
// nodes (one event, one int object, 498 chained function calls). One link
// change sent as real mouse input (a click on a linked input pin, which
// unlinks it) is timed until the editor's parent has the change notice and
// the input has been handled, workspace repaints included; against it
// CompileFunction of the same graph called directly plus one repaint.
#include "bench_clock.h"
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core_gui.h"
#include "core_gui_scripteditor.h"
#include "core_system_text.h"
#include "core_test_gui.h"

namespace
{
int Step(CEngine_ScriptExecutionData&) { return 0; }

struct SIntObject final : public CEngine_ScriptObjectType
{
    Result SetTypeID(unsigned long dwType) override
    {
        dwTypeID = dwType;
        return Res_Ok;
    }
    unsigned long GetTypeID() override { return dwTypeID; }
    unsigned long dwTypeID = 0xFFFFFFFF;
};

Result IntType(unsigned long dwMessage, unsigned long, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    if (dwMessage == 1)
        *lpInit->lpObject = new SIntObject;
    else if (dwMessage == 2)
        delete static_cast<SIntObject*>(lpData);
    return Res_Ok;
}

int iChanges = 0;
Result CountChanges(HWND, unsigned int uMessage, unsigned long long, long long, void*)
{
    if (uMessage == GWM_Changed)
        ++iChanges;
    return Res_Error;
}

// 300 kinds: an event, the int type and 298 functions "F000".. with a flow
// in, a flow out and one int input.
void Declare(CGui_ScriptEditor* lpEditor, CEngine_ScriptSystem& kSystem)
{
    const wchar_t* kEvent[] = {L"name:\tOnStart", L"path:\tEvents/OnStart", L"flowout:\tOut", nullptr};
    const wchar_t* kInt[] = {L"name:\tInt", L"path:\tObjects/Int", L"output:\tValue", nullptr};
    kSystem.RegisterEvent(L"OnStart");
    kSystem.RegisterObjectType(L"Int", &IntType);
    lpEditor->AddNode(kEvent, 0);
    lpEditor->AddNode(kInt, 1);
    for (int i = 0; i < 298; ++i)
    {
        wchar_t szName[32], szLine[64], szPath[64];
        _snwprintf(szName, 32, L"F%03d", i);
        _snwprintf(szLine, 64, L"name:\t%s", szName);
        _snwprintf(szPath, 64, L"path:\tFunctions/Group%d/%s", i / 20, szName);
        const wchar_t* kLines[] = {szLine, szPath, L"flowin:\tIn", L"flowout:\tOut", L"input:\tA - Int", nullptr};
        lpEditor->AddNode(kLines, 2);
        kSystem.RegisterFunction(szName, &Step, 1, 1, 1, 0);
    }
}
} // namespace

int main()
{
    if (!GetRootPath()[0])
    {
        wchar_t szFolder[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, szFolder);
        SetRootPath(szFolder);
    }
    guitest::CHost kHost(0, 0, 1300, 820);
    kHost.lpWindow->SetMessageFunction(CountChanges, nullptr);
    CGui_ScriptEditor* lpEditor = kHost.lpWindow->AddScriptEditor(3, 0x100F901, 0);
    lpEditor->SetPosition(0, 0, 1300, 820);
    lpEditor->InitializeChildWindows(L"plugins\\plugin_world\\entityscriptinitdata.nwscript");
    CEngine_ScriptSystem kSystem;
    double t0 = Now();
    Declare(lpEditor, kSystem);
    double dDeclare = Now() - t0;
    CGui_NodeWorkspace* lpWs = lpEditor->GetNodeWorkspace();

    // The object with its script (a file made for the run).
    std::wstring kScript = std::wstring(GetRootPath()) + L"\\bench_script_editor.script";
    lpWs->SaveToFile(kScript.c_str());
    CEngine_ScriptedObject kObject;
    kObject.CreateScript(&kSystem, L"bench_script_editor.script");
    kObject.CreateScriptData(&kSystem);
    lpEditor->InitializeScriptedObject(&kSystem, &kObject);

    // 500 nodes: event 0, int 1, functions 2..499 chained from the event.
    lpWs->AddFragmentToNodeWorkspace(0, 10, 10, 0);
    lpWs->AddFragmentToNodeWorkspace(1, 10, 200, 0);
    for (int i = 0; i < 498; ++i)
        lpWs->AddFragmentToNodeWorkspace(2 + static_cast<unsigned long>(i % 298), 260 + (i % 20) * 240,
                                         10 + (i / 20) * 120, 0);
    CGui_NodeWorkspace::Graph* g = lpWs->GetGraph();
    g->GetNode(0)->SetLink(0, 2, 0);
    for (unsigned long i = 2; i < 500; ++i)
    {
        if (i + 1 < 500)
            g->GetNode(i)->SetLink(0, i + 1, 0);
        g->GetNode(i)->SetLink(1, 1, 0);
    }
    lpWs->Update(); // compiled once by the editor
    guitest::PumpIdle();

    // The pin clicked: input 1 ("A - Int") of node 2, linked to the int.
    const CGui_NodeWorkspace::CNodeRenderCache* c = lpWs->GetNodeRenderCache(2);
    POINT kPin = guitest::ClientToScreenPoint(lpWs->GetHwnd(), c->x + c->iWidth - 10, c->y + 20 * 2 + 10);
    const int kRounds = 10;
    double dEditor = 0.0, dDirect = 0.0;
    for (int r = 0; r < kRounds; ++r)
    {
        g->GetNode(2)->SetLink(1, 1, 0);
        lpWs->SetPendingLink(CGui_NodeWorkspace::None, CGui_NodeWorkspace::None, 0);
        guitest::MoveTo(kPin);
        guitest::PumpIdle(30);
        int iBefore = iChanges;
        t0 = Now();
        guitest::SendMouse(MOUSEEVENTF_LEFTDOWN);
        guitest::SendMouse(MOUSEEVENTF_LEFTUP);
        // Until the notice is in and the button's release has been handled.
        while (iChanges == iBefore || GetCapture() == lpWs->GetHwnd() || GetQueueStatus(QS_ALLINPUT))
        {
            Pump();
            if (Now() - t0 > 10.0)
                break;
        }
        dEditor += Now() - t0;
        unsigned long dwTarget = 0;
        g->GetNode(2)->GetLink(1, &dwTarget, nullptr);
        if (dwTarget != CGui_NodeWorkspace::None || iChanges == iBefore)
            std::printf("round %d: the click did not change the link\n", r);

        CEngine_Script* lpScript = kObject.GetScript();
        t0 = Now();
        kSystem.CompileFunction(g, *lpScript, nullptr);
        kSystem.CreateScriptDataFromScript(*kObject.GetScriptData(), *lpScript);
        lpWs->Paint();
        dDirect += Now() - t0;
    }
    {
        CEngine_Script* lpScript = kObject.GetScript();
        double a = Now();
        kSystem.CompileFunction(g, *lpScript, nullptr);
        double b = Now();
        kSystem.CreateScriptDataFromScript(*kObject.GetScriptData(), *lpScript);
        double c2 = Now();
        lpWs->Paint();
        double d = Now();
        std::printf("compile %.2f ms, script data %.2f ms, paint %.2f ms\n", (b - a) * 1000.0, (c2 - b) * 1000.0,
                    (d - c2) * 1000.0);
    }
    dEditor /= kRounds;
    dDirect /= kRounds;
    std::printf("300 declarations: %.1f ms\n", dDeclare * 1000.0);
    std::printf("link change by mouse to recompiled script and repainted workspace (500 nodes): %.2f ms\n",
                dEditor * 1000.0);
    std::printf("CompileFunction + script data + one repaint, called directly: %.2f ms\n", dDirect * 1000.0);
    std::printf("ratio %.2f (target <= 1.5, and under 50 ms)\n", dEditor / dDirect);
    lpEditor->GetNodeWorkspace()->Clear();
    DeleteFileW(kScript.c_str());
    return 0;
}
