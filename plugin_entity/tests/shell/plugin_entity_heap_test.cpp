// The frame allocates nothing: once a first frame has sized what it keeps,
// later frames make no operator new call in the plug-in's code, which is
// linked into this program (core and the engine are libraries of their own
// and count in their own tests). This program's operator new counts the
// calls of the thread that armed it.
#include "plugin_entity_test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace entitytest;

namespace
{
std::atomic<DWORD> gArmedThread{0};
std::atomic<unsigned long> gNews{0};
int* volatile gSink = nullptr;

// The operator new calls of this thread while fBody runs.
template <class F> unsigned long NewsDuring(F&& fBody)
{
    gNews = 0;
    gArmedThread = GetCurrentThreadId();
    fBody();
    gArmedThread = 0;
    return gNews.load();
}
} // namespace

namespace
{
void* Counted(std::size_t n) noexcept
{
    if (gArmedThread.load() == GetCurrentThreadId())
        ++gNews;
    return std::malloc(n ? n : 1);
}
} // namespace

// Every form, since the library's own forms would not reach this counter.
void* operator new(std::size_t n)
{
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Counted(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(EntityFrame, LaterFramesAllocateNothing)
{
    UseFixedClock();
    CBooted s;
    EXPECT_EQ(NewsDuring([] {
                  TArray<int> kArray;
                  kArray.Add();
                  gSink = kArray.Get(0);
              }),
              1u)
        << "the counter sees this program's allocations";
    Graph kTree;
    ASSERT_EQ(kTree.LoadFromFile(L"entities\\all_components.entity", nullptr), Res_Ok);
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), kTree);
    s->GetEntityDesign()->CreateLevel();
    s->bShowRaycast = 1;
    s->bShowPostProcessingLayers = 1;
    for (int bPost = 0; bPost < 2; ++bPost)
    {
        s->bUsePostProcessing = bPost;
        s->Render();
        s->Render();
        EXPECT_EQ(NewsDuring([&] { s->Render(); }), 0u) << "post-processing " << bPost;
    }
    s->bShowRaycast = 0;
    s->bShowPostProcessingLayers = 0;
}
