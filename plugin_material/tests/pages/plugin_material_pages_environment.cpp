// The pages' test program starts core once in editor mode (the rich edits
// need the code component) with the settings file in %TEMP%.
#include <gtest/gtest.h>

#include "plugin_material_test_support.h"

namespace
{
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);
} // namespace
