// Shared definitions of the base library: export macro and the result type.
#pragma once

#ifdef CORE_EXPORTS
#define CORE_API __declspec(dllexport)
#else
#define CORE_API __declspec(dllimport)
#endif

// Contract checks of debug builds: CORE_ASSERT(cond && "what the caller did
// wrong") writes the condition and place to the debugger and stderr and stops
// the program. Release builds (NDEBUG) compile it away; documented Res_Error
// returns are no asserts. Define CORE_DEBUG_ASSERTS to keep them in a release build.
CORE_API void Sys_AssertFailed(const char* lpCondition, const char* lpFile, int iLine);
#if !defined(NDEBUG) || defined(CORE_DEBUG_ASSERTS)
#define CORE_ASSERT(cond) ((cond) ? (void)0 : Sys_AssertFailed(#cond, __FILE__, __LINE__))
#else
#define CORE_ASSERT(cond) ((void)0)
#endif

// Result of nearly every operation; callers test for Res_Ok (codes 2 to 5 are
// failures too and must not read as success).
typedef int Result;
enum
{
    Res_Error = 0,
    Res_Ok = 1,
    Res_NullArgument = 2,
    Res_ZeroLength = 3,
    Res_NoFileOpen = 4,
    Res_NullDestination = 5,
};
