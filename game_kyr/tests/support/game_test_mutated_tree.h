// A window tree for the HUD's fuzz tests, built from the names a window looks
// up and mutated by the seed: controls dropped, renamed, of another kind, of
// size 0 or negative, nested. The root (dwRootID, w x h at a random place)
// is a child of the desktop; the caller removes it.
#pragma once

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_progress.h"
#include "core_ggui_slider.h"
#include "core_ggui_window.h"

#include <initializer_list>
#include <random>

namespace hudtest
{
// dwKinds: how many of the kinds window, button, list, edit, progress,
// slider, check box the controls are drawn from (1 ... 7).
inline CG_Window* MutatedTree(CG_Window* lpDesktop, std::mt19937& kRandom, unsigned long dwRootID, float w, float h,
                              std::initializer_list<const wchar_t*> kNames, unsigned long dwKinds)
{
    CG_Window* lpRoot = lpDesktop->AddWindow(dwRootID);
    lpRoot->SetPosition(static_cast<float>(kRandom() % 600), static_cast<float>(kRandom() % 400), w, h);
    CG_Window* lpParent = lpRoot;
    unsigned long dwID = 1;
    for (const wchar_t* lpName : kNames)
    {
        if (kRandom() % 4 == 0)
            continue; // dropped
        CG_Window* c = nullptr;
        switch (kRandom() % dwKinds)
        {
        case 0: c = lpParent->AddWindow(dwID); break;
        case 1: c = lpParent->AddButton(dwID); break;
        case 2: c = lpParent->AddList(dwID); break;
        case 3: c = lpParent->AddEdit(dwID); break;
        case 4: c = lpParent->AddProgress(dwID); break;
        case 5: c = lpParent->AddSlider(dwID); break;
        default: c = lpParent->AddCheckBox(dwID); break;
        }
        ++dwID;
        if (!c)
            continue;
        *c->GetControlName() = kRandom() % 6 == 0 ? L"renamed" : lpName;
        const float kSizes[] = {0.0f, -40.0f, 1.0f, 120.0f, 400.0f};
        c->SetPosition(static_cast<float>(kRandom() % 50), static_cast<float>(kRandom() % 50),
                       kSizes[kRandom() % 5], kSizes[kRandom() % 5]);
        if (kRandom() % 3 == 0)
            lpParent = c; // the next one nested
    }
    return lpRoot;
}
} // namespace hudtest
