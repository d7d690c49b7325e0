// The editor program's system object and the host side of the plug-ins.
//
// CSystem is the graphics system every plug-in draws with and the parent
// node of the one streamer; it owns the windows' application object, the
// timers, the settings tree "config\kyr_editor.txt", the audio system, the
// console, the animation system, the post-processor and the loaded plug-in
// records (CPlugin). The program entry (EditorRun) makes one, boots it
// (EditorSystemInit: device resources, windows, plug-ins), runs one
// EditorFrame whenever the message queue is empty and deletes it at the quit
// message; the destructor runs EditorShutdown first.
//
// Threads: everything runs on the main thread except EditorLogWriteCallback,
// which the log calls on whatever thread writes a warning, an error or a
// line flagged 0x20000, with the log's lock held. It takes LogSynchronizer
// (log lock first, queue lock second, always); the frame holds
// LogSynchronizer only while it moves the queue into the grid and writes
// nothing to the log meanwhile. The critical sections are re-entrant, so a
// log line written by the queue path itself cannot deadlock.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <new>

#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_graphics_material.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_gui_bitmap.h"
#include "core_gui_systray.h"
#include "core_system_application.h"
#include "core_system_console.h"
#include "core_system_nodeobject.h"
#include "core_system_plugin.h"
#include "core_system_streamer.h"
#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_system_timer.h"
#include "core_file_virtualmemory.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"
#include "core_templates_tree.h"
#include "ulmex_postprocessor.h"

class CGui_Grid;
class CGui_Static;
class CGui_Window;
class CPluginSystemInterface;

enum
{
    EditorPluginTextSize = 2048,
    EditorToolPageContainer = 0xFFFFFFFF,
    EditorMenu_Exit = 2000,
    EditorTrayMenu_Exit = 1,
    EditorKey_Quit = VK_F9,
    EditorPositionLimit = -5000,
};

// One loaded plug-in library: the open library, its state (-1 built, 0
// accepted), its page in the tool window, the system object its library made
// (null when none) and its file name without extension.
class CPlugin : public CSys_Plugin
{
public:
    CPlugin() : dState(-1), lpToolPage(nullptr), lpSystem(nullptr) {}

    int dState;
    CGui_Window* lpToolPage;
    CPluginSystemInterface* lpSystem;
    CSys_String kName;
};

// The folder walk of the plug-in discovery; the data is the CSystem.
class CTree : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpData) override;
    Result ProcessFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpData);
};

class CSystem : public CGraphics_System, public CSys_NodeObject
{
public:
    // The audio system: its device hooks do nothing.
    class CAudio : public CAudio_System
    {
    public:
        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }
    };

    // A log line waiting for the log view: the level exactly as the log
    // passed it (level in the low 16 bits, flags above) and its text.
    struct SLogLine
    {
        SLogLine() : dwLevel(0) {}
        unsigned long dwLevel;
        CSys_String kText;
    };

    CSystem();
    ~CSystem() override;
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;
    // Frees the plug-in libraries the object kept loaded
    // (EditorHoldPluginLibrary), then its memory: the libraries go only once
    // the whole object, members and graphics system included, is destroyed.
    static void* operator new(size_t dwSize);
    static void* operator new(size_t dwSize, const std::nothrow_t&) noexcept;
    static void operator delete(void* lpMemory);
    static void operator delete(void* lpMemory, const std::nothrow_t&) noexcept;

    Result Invalidate() override;
    Result Restore() override;
    Result OnChangeDisplayMode() override;
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    CApplication Application;
    CSys_FrameTimer FrameTimer;
    CSys_GameTimer GameTimer;
    TPArray<CPlugin, 128> Plugins;
    CPlugin* lpCurrentPlugin;
    TTree<CSys_String> Config;
    CGraphics_PrimitiveRenderer PrimitiveRenderer;
    TResourceManager<CGraphics_Material>::THandleR ModelMaterial;
    CGui_Window* lpMainWindow;
    CGui_Window* lpToolWindow;
    CGui_Window* lpToolPages;
    CGui_Window* lpSplashWindow;
    CGui_Window* lpLoginWindow;
    CGui_Static* lpConsoleStatic;
    CGui_Window* lpMainTab;
    CGui_Window* lp3DView;
    unsigned long dwCurrentTab;
    TResourceManager<CGraphics_Texture>::THandleR ParticleTexture;
    CAudio Audio;
    CSys_Console Console;
    CGui_Static* lpDescriptionStatic;
    CGui_Window* lpProgress;
    CGui_Window* lpSplashImage;
    CGui_Grid* lpLogGrid;
    CSys_Streamer Streamer;
    CEngine_Animation_System AnimationSystem;
    CEngine_PostProcessor PostProcessor;
    CSys_Timer StatsTimer;
    CGui_Bitmap SplashBitmap;
    CGui_Bitmap LoginBitmaps[6];
    CGui_SysTray SysTray;
    CSys_Synchronizer LogSynchronizer;
    TPArray<SLogLine, 128> LogLines;

    // Beyond the record: the queue's length, read by the frame without the
    // lock; the two places the host reads from the working folder (tests
    // point them elsewhere); the log table's row colour of the next plug-in.
    std::atomic<unsigned long> dwQueuedLines;
    CSys_String kConfigPath;
    CSys_String kPluginFolder;
    unsigned long dwPluginRow;
    CFile_Saver* lpCallbackLog; // the log the write callback is installed on
};

// The program entry's steps (gbEditor, start-up of the library and of the
// sockets, the system, its boot, the message loop and the teardown). 0.
int EditorRun(HINSTANCE hInstance);
// Entry steps 3 to 6 on a made system: the main window, the device, the
// boot. Res_Error, with nothing else done, when the main window cannot be
// made.
Result EditorStart(CSystem* lpSystem, HINSTANCE hInstance);
Result EditorIdleCallback(void* lpData);
Result EditorSystemInit(CSystem* lpSystem);
Result EditorFrame(CSystem* lpSystem);
Result EditorShutdown(CSystem* lpSystem);
Result EditorLogWriteCallback(unsigned long dwLevel, const wchar_t* lpText, void* lpData);
Result EditorQueueLogLine(CSystem* lpSystem, unsigned long dwLevel, const wchar_t* lpText);
// Frame step 8: the queued lines become grid rows (time, text) in queue order.
Result EditorMoveLogLines(CSystem* lpSystem);
// The log grid's row colour of a level (0xRRGGBB; 0 the default stripes).
unsigned long EditorLogRowColor(unsigned long dwLevel);

// The idle sign of the program tests (kyr_editor_idlesign.cpp): with
// KYR_IDLE_SIGN=<file> set, a thread mouse hook swallows the X buttons and
// counts their releases (the driver's marks after its inputs), and the
// message loop's idle pass writes "marks <count>" to the file, renamed over
// it, once the thread has been quiet (nothing queued, nothing to paint, the
// streamer and the log queue empty) on two passes (a frame between) after
// the last mark, or, in a modal loop (no frames), when the loop sends
// WM_ENTERIDLE with nothing queued. Without the variable nothing is
// installed.
Result EditorIdleSignStart(CSystem* lpSystem);
void EditorIdleSignStop();
Result EditorIdleSignFrame(CSystem* lpSystem); // the idle pass, before the frame
unsigned long EditorIdleSignMarks();
int EditorIdleSignQuiet(CSystem* lpSystem);
Result EditorIdleSignWrite(const wchar_t* lpPath, unsigned long dwMarks);

// Settings: a position key "left top width height" (missing folders give the
// defaults and create nothing; a missing key in existing folders is created
// empty); writing creates what is missing; the login texts.
void EditorReadPosition(CSystem* lpSystem, const wchar_t* lpKey, int iDefault[4], int iOut[4]);
void EditorWritePosition(CSystem* lpSystem, const wchar_t* lpKey, const RECT& kRect);
CSys_String EditorReadLoginText(CSystem* lpSystem, const wchar_t* lpKey, const wchar_t* lpDefault);
Result EditorSaveConfig(CSystem* lpSystem);

// Plug-ins.
Result EditorBootPlugins(CSystem* lpSystem);
Result EditorActivatePlugin(CSystem* lpSystem, unsigned long dwIndex);
Result EditorDeInitializePlugins(CSystem* lpSystem);
// A plug-in's resources in the graphics system's texture, material, font and
// model managers, and in the animation system, are tree entries made by the
// plug-in's own copy of the managers' template code: their virtual tables
// live in its library. So the de-initialisation closes each record but keeps
// its library loaded for the system (one more reference), and the system's
// deletion frees it once the managers are gone. Returns 1 when the library
// was held.
Result EditorHoldPluginLibrary(const CSystem* lpSystem, HMODULE hModule);
// Frees the libraries held for the system at this address; their count.
unsigned long EditorReleasePluginLibraries(const void* lpSystem);
// The plug-in's version, name and description read through its library,
// each terminated within the buffer; "" for a record without library.
unsigned long EditorPluginVersion(CPlugin* lpPlugin);
void EditorPluginText(CPlugin* lpPlugin, int dWhich, wchar_t* lpBuffer);
enum { PluginText_Type, PluginText_Name, PluginText_Description };
// Places a 3D page (a child of the device's window) without the synchronous
// repaint of SetWindowPos, which does not return under Wine for a shown
// child of the device window; the page is invalidated instead.
Result EditorPlaceViewPage(CGui_Window* lpPage, int x, int y, int iWidth, int iHeight);
// Hands a main-window message to the current plug-in's library.
Result EditorRouteMessage(CSystem* lpSystem, HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam);

// Windows.
Result EditorCreateWindows(CSystem* lpSystem);
Result EditorCreateMainWindow(CSystem* lpSystem);
Result EditorCreateToolWindow(CSystem* lpSystem);
Result EditorCreateSplash(CSystem* lpSystem);
Result EditorCreateLoginDialog(CSystem* lpSystem);
Result EditorCreateLogView(CSystem* lpSystem, CGui_Window* lpPage);
// The plug-in menu at a screen point: the choice's action; the chosen id.
unsigned long EditorOpenPluginMenu(CSystem* lpSystem, int x, int y);
// The menu's entries as the menu shows them (for the host and its tests).
Result EditorFillPluginMenu(CSystem* lpSystem, class CGui_PopupMenu* lpMenu);
Result EditorPluginMenuChoice(CSystem* lpSystem, unsigned long dwChoice);
Result EditorMainWindowMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                       long long lParam, void* lpData);
Result EditorToolWindowMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                       long long lParam, void* lpData);
Result EditorSplashMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                   void* lpData);
Result EditorLogPageMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                    void* lpData);
Result EditorLoginMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                  void* lpData);
