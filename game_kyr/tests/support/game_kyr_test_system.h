// The game system under a real engine run for the program tests: the game's
// own create hook on a windowed engine (a real window and device under
// Xvfb, presenting by copy so the back buffer keeps a frame), then the test
// body, then the quit message. The destroy hook runs as the game's does.
#pragma once

#include "game_system.h"

#include "ulmex_frame_test_system.h"
#include "ulmex_test_system.h"

#include "ulmex_kyr_database_config.h"

#include <functional>

namespace gametest
{
class CTestGameSystem;
typedef std::function<void(CTestGameSystem&)> GameBody;

class CTestGameSystem : public CSystem
{
public:
    GameBody kBody;
    int bCreated = 0;

    Result OnCreate() override
    {
        bCreated = CSystem::OnCreate() == Res_Ok;
        if (GetGraphics() && GetGraphics()->GetDevice())
        {
            GetGraphics()->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            GetGraphics()->UpdateDevice();
        }
        if (kBody)
            kBody(*this);
        PostQuitMessage(0);
        return bCreated ? Res_Ok : Res_Error;
    }
    // One frame with exactly n ticks of 16 ms due (under fake clocks).
    void Frame(frame_test::CFakeClocks& kClocks, unsigned long n)
    {
        kClocks.MakeTicksDue(*this, n);
        MoveTime();
    }
};

// Runs the game's system windowed with a client area of w x h, graphics and
// audio on (audio goes to the null device), and the body in its create hook.
inline void RunGameSystem(unsigned long w, unsigned long h, GameBody kBody)
{
    engine_test::CEngineHost kHost(L"game_program_test.html");
    CTestGameSystem kSystem;
    kSystem.kBody = kBody;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, 1);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
    EXPECT_EQ(kSystem.bCreated, 1);
}
} // namespace gametest
