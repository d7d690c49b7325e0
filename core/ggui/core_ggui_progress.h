// CG_Progress: a passive bar showing a current item out of a number of items.
// It draws nothing itself (the renderer's layout draws current / items of the
// width) and swallows every mouse message, so a click on a bar reaches no one.
#pragma once

#include "core_ggui_window.h"

class CORE_API CG_Progress : public CG_Window
{
public:
    // 100 items, current 0.
    CG_Progress();
    ~CG_Progress() override;

    Result Create() override;

    // The setters store the value unchecked and send nothing.
    unsigned long GetNumItems() const { return dwNumItems; }
    Result SetNumItems(unsigned long dwNum);
    unsigned long GetCurrentItem() const { return dwCurrentItem; }
    Result SetCurrentItem(unsigned long dwItem);

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    unsigned long dwNumItems;
    unsigned long dwCurrentItem;
};
