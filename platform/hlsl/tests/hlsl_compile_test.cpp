// Compiling: bytecode through the disassembler, constant tables, errors.
#include "hlsl_test_util.h"

#include <fstream>
#include <sstream>

// Prints the code of the shader in the file named by HLSL_DUMP (profile in HLSL_PROFILE).
TEST(HlslCompile, DumpFromEnvironment)
{
    const char* path = getenv("HLSL_DUMP");
    if (!path)
        GTEST_SKIP();
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    CompileResult r;
    Compile(r, ss.str(), getenv("HLSL_PROFILE") ? getenv("HLSL_PROFILE") : "ps_2_0");
    printf("hr %lx\n%s\n%s\n", r.hr, r.errors.c_str(), Disassemble(r.code).c_str());
}
