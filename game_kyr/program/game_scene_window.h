// The window scene: the base of every menu page and in-game window. A window
// scene is an engine scene bound to one window of the in-game GUI (a control
// tree loaded from its layout file), which it shows while it is active and
// hides otherwise. It keeps the game's system data from the system message
// of type 0 that every top-level scene receives once after start-up.
//
// InitGui binds the window: it keeps it, makes the scene the window's private
// data, installs MessageCallback (which finds the scene again through the
// private data and calls the virtual GuiMessageCallback), lets the window be
// raised among its siblings and hides it. Controls are looked up by name with
// FindControl; a control the layout lacks is null, and every use of it is
// skipped. Without a window (a layout that could not be loaded) InitGui keeps
// null and Activate and Deactivate act on nothing.
//
// Every slot a derived scene does not fill answers Res_Ok; keys are left to
// the in-game GUI (Unprocessed). Main thread only.
#pragma once

// The engine's scene header takes the containers' tracking from here.
#include "core_templates.h"

#include "ulmex_scene.h"

class CG_Window;
class CSystemData;

class CScene_Window : public CEngine_Scene
{
public:
    CScene_Window();
    ~CScene_Window() override;
    CScene_Window(const CScene_Window&) = delete;
    CScene_Window& operator=(const CScene_Window&) = delete;

    // Binds the window as above; a null window is kept as null. Res_Ok.
    virtual Result InitGui(CG_Window* lpNewWindow);
    // The callback InitGui installs: the scene from the receiver's private
    // data, then its GuiMessageCallback; Unprocessed without a receiver or
    // without private data.
    static GuiResult MessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                     unsigned long dwParam, void* lpData);
    // Unprocessed for every message unless a derived scene takes it.
    virtual GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                         unsigned long dwParam, void* lpData);

    // Type 0 keeps the system data (lpData) and answers Res_Ok; every other
    // type answers Res_Error.
    Result HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData) override;
    // Show and hide the bound window (nothing without one). Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;

    Result Create() override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result MoveTime(float, DWORD) override { return Res_Ok; }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderAudio(DWORD, DWORD, void*) override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override { return Unprocessed; }
    Result RenderTooltip(CG_Window*, float) override { return Res_Ok; }

    CG_Window* GetWindow() const { return lpWindow; }
    CSystemData* GetSystemData() const { return lpSystemData; }
    // The control of that exact name anywhere under the bound window, or
    // null (also without a window).
    CG_Window* FindControl(const wchar_t* lpName) const;
    template <class T> T* FindTypedControl(const wchar_t* lpName) const { return static_cast<T*>(FindControl(lpName)); }

protected:
    CG_Window* lpWindow;       // not owned: a control of the GUI tree; null when unbound
    CSystemData* lpSystemData; // not owned; null until the system message of type 0
};
