/*
 * Turns button events of the navigation window into calls on a preview level, and ties a logo
 * window to its page object. Notifications reach GuiMessageCallback as copied messages, which
 * passes their record to HandleNotify while a level is set. Zoom and reset act once on a click;
 * rotation lasts from the press of the left button to its release. InitGui has to bind the buttons
 * first, since a notification is matched by comparing control pointers.
 */
#include "game_scene_navigate.h"

#include "game_gui_controls.h"
#include "game_preview_level.h"

CScene_Navigate::CScene_Navigate()
    : lpLevel(nullptr), lpZoomIn(nullptr), lpZoomOut(nullptr), lpRotateLeft(nullptr), lpRotateRight(nullptr),
      lpReset(nullptr)
{
}

Result CScene_Navigate::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpZoomIn = GameGui_BindControl(lpWindow, L"zoomin");
    lpZoomOut = GameGui_BindControl(lpWindow, L"zoomout");
    lpRotateLeft = GameGui_BindControl(lpWindow, L"rotateleft");
    lpRotateRight = GameGui_BindControl(lpWindow, L"rotateright");
    lpReset = GameGui_BindControl(lpWindow, L"reset");
    // Adds the flag to the style bits the window already has.
    if (lpWindow)
        lpWindow->SetStyle(lpWindow->GetStyle() | CGWS_CanChangeZ);
    return Res_Ok;
}

GuiResult CScene_Navigate::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                              void* lpData)
{
    if (dwMessage == Message_Clicked)
        return Processed;
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return dwMessage == Message_CopyMessage ? Processed : Unprocessed;
    if (lpLevel)
        HandleNotify(*lpRecord);
    return Processed;
}

Result CScene_Navigate::HandleNotify(const SG_CommandNotify& kRecord)
{
    if (kRecord.dwMessage == Message_Clicked)
    {
        // The second test matters when "zoomin" was not found: a record without a control would
        // equal the null pointer and zoom in.
        if (kRecord.control == lpZoomIn && lpZoomIn)
            lpLevel->SetZoom(1);
        else if (kRecord.control == lpZoomOut && lpZoomOut)
            lpLevel->SetZoom(0);
        else if (kRecord.control == lpReset && lpReset)
            lpLevel->ResetOrientation();
        return Res_Ok;
    }
    const unsigned long dwMouse = GameGui_NotifiedMouseMessage(&kRecord);
    if (dwMouse != Message_LButtonDown && dwMouse != Message_LButtonUp)
        return Res_Ok;
    // The release has to reach the level too, or the character would go on turning.
    const int bHeld = dwMouse == Message_LButtonDown ? 1 : 0;
    if (kRecord.control == lpRotateLeft && lpRotateLeft)
        lpLevel->SetRotateLeft(bHeld);
    else if (kRecord.control == lpRotateRight && lpRotateRight)
        lpLevel->SetRotateRight(bHeld);
    return Res_Ok;
}

Result CScene_Logo::BindWindow(CG_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageCallback(&CScene_Logo::LogoCallback);
    lpWindow->SetPrivateData(this);
    lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_Logo::LogoCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage, unsigned long, void*)
{
    return dwMessage == Message_Clicked && lpReceiver && lpReceiver->GetPrivateData() ? Processed : Unprocessed;
}
