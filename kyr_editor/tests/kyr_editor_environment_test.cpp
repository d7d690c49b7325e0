// The base library for the whole program (working folder, log, GUI object).
#include <windows.h>

#include <gtest/gtest.h>

#include "core_system_init.h"

namespace
{
class CCoreEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitializeCore(GetModuleHandleW(nullptr)); }
    void TearDown() override { DeInitializeCore(GetModuleHandleW(nullptr)); }
};
const ::testing::Environment* const gpCore = ::testing::AddGlobalTestEnvironment(new CCoreEnvironment);
} // namespace
