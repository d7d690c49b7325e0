// Register code shared by the code generator and the token writer.
#pragma once

#include "hlsl_internal.h"

namespace hlsl
{
enum Opcode : uint16_t
{
    OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7, OP_DP3 = 8, OP_DP4 = 9,
    OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13, OP_EXP = 14, OP_LOG = 15, OP_LRP = 18, OP_FRC = 19,
    OP_DCL = 31, OP_POW = 32, OP_CRS = 33, OP_ABS = 35, OP_NRM = 36, OP_SINCOS = 37, OP_MOVA = 46,
    OP_TEXKILL = 65, OP_TEX = 66, OP_DEF = 81, OP_CMP = 88, OP_DP2ADD = 90, OP_DSX = 91, OP_DSY = 92,
    OP_TEXLDL = 95, OP_COMMENT = 0xFFFE, OP_END = 0xFFFF
};

// D3D register types.
enum D3DReg
{
    DR_Temp = 0, DR_Input = 1, DR_Const = 2, DR_Addr = 3, DR_Texture = 3, DR_RastOut = 4, DR_AttrOut = 5,
    DR_TexCrdOut = 6, DR_Output = 6, DR_ColorOut = 8, DR_DepthOut = 9, DR_Sampler = 10, DR_Misc = 17
};

enum RegFile
{
    RF_Temp,
    RF_Input,
    RF_Uniform,
    RF_Def,
    RF_Output,
    RF_Sampler
};

struct IrReg
{
    RegFile file = RF_Temp;
    int d3dType = DR_Temp, d3dIndex = 0;  // inputs and outputs: fixed; others resolved late
    int uniform = -1, offset = 0;         // RF_Uniform, RF_Sampler
    int def = -1;                         // RF_Def
    int usage = -1, usageIndex = 0;       // dcl usage of inputs and vs_3_0 outputs
    int dclMask = 0;                      // components declared for inputs and outputs
};

struct Src
{
    int reg = -1;
    uint8_t swz[4] = {0, 1, 2, 3};
    bool neg = false;
    int rel = -1;  // index of the address component, -1 for none
};

struct Inst
{
    uint16_t op = OP_NOP;
    uint32_t ctrl = 0;
    int dst = -1;
    uint8_t mask = 0xF;
    bool sat = false;
    int ns = 0;
    Src s[4];
};

enum CompKind : uint8_t
{
    CK_None,
    CK_Lit,
    CK_Reg,
    CK_Sampler
};

// One scalar of a value: a literal, or one component of a register.
struct Comp
{
    CompKind k = CK_None;
    uint8_t c = 0;
    bool neg = false;
    int reg = -1;
    int rel = -1;
    float v = 0;
    bool operator==(const Comp& o) const
    {
        if (k != o.k)
            return false;
        if (k == CK_Lit)
            return v == o.v || (v != v && o.v != o.v);
        return c == o.c && neg == o.neg && reg == o.reg && rel == o.rel;
    }
    bool operator!=(const Comp& o) const { return !(*this == o); }
};

inline Comp Lit(float v)
{
    Comp c;
    c.k = CK_Lit;
    c.v = v;
    return c;
}

struct UniformSym
{
    std::string name;
    Type type;
    int explicitReg = -1;
    int regCount = 0;  // registers of the whole symbol
    bool used = false;
    int reg = -1;      // resolved first register
    bool sampler = false;
};

struct DefConst
{
    float v[4] = {0, 0, 0, 0};
    int n = 0;
    int reg = -1;
};

struct IrProgram
{
    Profile profile = PR_VS2;
    std::vector<IrReg> regs;
    std::vector<Inst> code;
    std::vector<UniformSym> uniforms;
    std::vector<DefConst> defs;
    std::vector<Comp> rel;  // address components
};

// Optimises, allocates registers and writes the token stream.
std::vector<uint32_t> Assemble(IrProgram& ir, const Diagnostics& diag);
} // namespace hlsl
