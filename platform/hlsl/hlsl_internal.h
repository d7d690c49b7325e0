// Internal pieces of the HLSL compiler: tokens, preprocessor, syntax tree,
// register code and the token-stream writer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hlsl
{
// Takes a shader from source text to D3D9 tokens in three steps: Preprocess makes a token list,
// Parse turns it into a Program, and Generate compiles an entry function or a list of fragments
// from that. Each step needs the finished result of the one before, and all three are handed a
// Diagnostics, whose Error does not return. Program owns its structs and functions, while Type
// only points at a StructDef, so the Program has to outlive the types taken from it.
struct Loc
{
    int file = 0, line = 1, col = 1;
};

// Thrown for every error; carries the formatted "file(line,column): error ..." text.
struct CompileError
{
    std::string text;
};

enum TokKind
{
    TK_End,
    TK_Ident,
    TK_Number,
    TK_String,
    TK_Punct
};

struct Token
{
    TokKind kind = TK_End;
    std::string text;
    double num = 0;
    bool isFloat = false;
    Loc loc;
};

struct Macro
{
    std::string name, value;
};

// Reads an include; returns false when it cannot be opened.
struct IncludeHandler
{
    virtual bool Open(bool bSystem, const std::string& name, std::string& text) = 0;
    virtual ~IncludeHandler() = default;
};

class Diagnostics
{
  public:
    std::vector<std::string> files{"memory"};
    [[noreturn]] void Error(const Loc& loc, const std::string& msg) const;
    std::string Where(const Loc& loc) const;
};

// Runs the preprocessor over the text and returns the token list (ending with TK_End).
std::vector<Token> Preprocess(const std::string& text, const std::vector<Macro>& macros, IncludeHandler* include,
                              Diagnostics& diag);

// ---------------------------------------------------------------- types

enum BaseType
{
    BT_Void,
    BT_Bool,
    BT_Int,
    BT_Float,
    BT_Sampler,
    BT_Sampler1D,
    BT_Sampler2D,
    BT_Sampler3D,
    BT_SamplerCube,
    BT_Struct,
    BT_String
};

struct StructDef;

// The flags separate shapes that rows and cols cannot: float and float1 are both 1 by 1, but only
// float1 has vector set.
struct Type
{
    BaseType base = BT_Void;
    int rows = 1, cols = 1;
    bool vector = false, matrix = false, rowMajor = false;
    // 0 means not an array; the parser accepts lengths from 1 to 4096.
    int array = 0;
    const StructDef* sdef = nullptr;

    bool IsNumeric() const { return base == BT_Bool || base == BT_Int || base == BT_Float; }
    // Relies on the sampler kinds being contiguous in BaseType, so a new one belongs between
    // BT_Sampler and BT_SamplerCube.
    bool IsSampler() const { return base >= BT_Sampler && base <= BT_SamplerCube; }
    bool IsScalar() const { return IsNumeric() && !vector && !matrix && !array; }
    int ElemComps() const;
    // A float4 with array 3 gives 4 * 3 = 12; array 0 counts as a single element.
    int Comps() const { return ElemComps() * (array ? array : 1); }
    Type Elem() const
    {
        Type t = *this;
        t.array = 0;
        return t;
    }
    std::string Name() const;
};
bool SameShape(const Type& a, const Type& b);
Type MakeType(BaseType b, int cols = 1, int rows = 1, bool isMatrix = false);

struct Expr;
struct Stmt;
using ExprP = std::unique_ptr<Expr>;
using StmtP = std::unique_ptr<Stmt>;

enum ParamStorage
{
    PS_In,
    PS_Out,
    PS_InOut,
    PS_Uniform
};

struct VarDecl
{
    Type type;
    std::string name, semantic, reg;
    // Null when there is no initialiser. Being a unique_ptr, it makes VarDecl move-only.
    ExprP init;
    bool isStatic = false, isConst = false, isUniform = false;
    ParamStorage storage = PS_In;
    Loc loc;
};

struct StructMember
{
    Type type;
    std::string name, semantic;
};

struct StructDef
{
    std::string name;
    std::vector<StructMember> members;
};

enum ExprKind
{
    EK_Number,
    EK_Bool,
    EK_Ident,
    EK_Binary,
    EK_Unary,
    EK_Assign,
    EK_Ternary,
    EK_Call,
    EK_Construct,
    EK_Cast,
    EK_Member,
    EK_Index,
    EK_PreInc,
    EK_PostInc,
    EK_InitList,
    EK_Comma
};

// The order in args depends on kind: EK_Index holds the base then the index, EK_Ternary the
// condition then both values. The parser fills type only for casts and constructors.
struct Expr
{
    ExprKind kind = EK_Number;
    std::string op, name;
    double num = 0;
    bool isFloat = false;
    Type type;
    std::vector<ExprP> args;
    Loc loc;
};

enum StmtKind
{
    SK_Block,
    SK_Expr,
    SK_Decl,
    SK_If,
    SK_For,
    SK_While,
    SK_Do,
    SK_Return,
    SK_Break,
    SK_Continue,
    SK_Discard,
    SK_Empty
};

// Every loop kind keeps its body in thenS, as SK_If does with its first branch. A null cond, step,
// init or elseS means that part was left out.
struct Stmt
{
    StmtKind kind = SK_Empty;
    std::vector<StmtP> body;
    std::vector<VarDecl> decls;
    ExprP expr, cond, step;
    StmtP init, thenS, elseS;
    Loc loc;
};

struct Function
{
    std::string name;
    Type ret;
    std::string retSemantic;
    std::vector<VarDecl> params;
    StmtP body;
    Loc loc;
};

struct FragmentDecl
{
    bool pixel = false;
    std::string name, profile, function;
    Loc loc;
};

struct Program
{
    // Held by pointer so that a StructDef keeps its address while the vector grows; Type::sdef
    // depends on that.
    std::vector<std::unique_ptr<StructDef>> structs;
    std::vector<VarDecl> globals;
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<FragmentDecl> fragments;
};

void Parse(const std::vector<Token>& tokens, Program& prog, Diagnostics& diag);

// ---------------------------------------------------------------- code generation

enum Profile
{
    PR_VS2,
    PR_PS2,
    PR_VS3,
    PR_PS3
};
bool ParseProfile(const std::string& name, Profile& profile);

struct LinkStep
{
    const Function* function = nullptr;
};

// Compiles the entry function (or, with fragments, the fragments in order) to
// D3D9 tokens with the constant table.
std::vector<uint32_t> Generate(const Program& prog, const std::string& entry, const std::vector<const Function*>* fragments,
                               Profile profile, const Diagnostics& diag);
} // namespace hlsl
