// Shared definitions of the base library: export macro and the result type.
#pragma once

#ifdef CORE_EXPORTS
#define CORE_API __declspec(dllexport)
#else
#define CORE_API __declspec(dllimport)
#endif

// Result of nearly every operation; callers test for Res_Ok.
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
