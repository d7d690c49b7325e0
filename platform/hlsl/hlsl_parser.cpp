// Parser: tokens to the syntax tree of structs, globals, functions and
// fragment declarations. Technique blocks, annotations and sampler_state
// bodies are read and dropped.
#include "hlsl_internal.h"

#include <cstring>

namespace hlsl
{
// Builds a Program from the token list by recursive descent, with the Type helpers for counting,
// naming and comparing types placed first. Parse runs a Parser, which calls TopLevel until the end
// token; function bodies go through Block and Statement, and expressions descend from Expression
// to Primary. The methods share m_pos, which each leaves on the first token it did not consume.
// Structs and typedefs are recorded as they are read, because those records decide whether a later
// name starts a declaration, a cast or a constructor, so a type must be declared before its use.
// An error leaves through Fail or Diagnostics::Error and ends the parse.
int Type::ElemComps() const
{
    // Member arrays and nested structs are counted through Comps, which calls back here: a struct
    // of a float4 and a float2[2] gives 4 + 2 * 2 = 8. A struct type must have sdef set by this
    // point.
    if (base == BT_Struct)
    {
        int n = 0;
        for (const StructMember& m : sdef->members)
            n += m.type.Comps();
        return n;
    }
    if (base == BT_Void)
        return 0;
    // A float3x4 gives 12. Scalars and samplers keep the default 1 by 1 and count as one
    // component.
    return rows * cols;
}

// Only the numeric bases leave the switch with break, so only they get dimensions and an array
// suffix: a float matrix with rows 3, cols 4 and array 2 becomes "float3x4[2]".
std::string Type::Name() const
{
    std::string b;
    switch (base)
    {
    case BT_Void: return "void";
    case BT_Bool: b = "bool"; break;
    case BT_Int: b = "int"; break;
    case BT_Float: b = "float"; break;
    case BT_Sampler: return "sampler";
    case BT_Sampler1D: return "sampler1D";
    case BT_Sampler2D: return "sampler2D";
    case BT_Sampler3D: return "sampler3D";
    case BT_SamplerCube: return "samplerCUBE";
    case BT_Struct: return sdef ? sdef->name : "struct";
    case BT_String: return "string";
    }
    if (matrix)
        b += std::to_string(rows) + "x" + std::to_string(cols);
    else if (vector)
        b += std::to_string(cols);
    if (array)
        b += "[" + std::to_string(array) + "]";
    return b;
}

// Leaves out rowMajor, so two matrices that differ only in storage order match. Structs match by
// definition pointer, not by name or members.
bool SameShape(const Type& a, const Type& b)
{
    return a.base == b.base && a.rows == b.rows && a.cols == b.cols && a.vector == b.vector && a.matrix == b.matrix &&
           a.array == b.array && a.sdef == b.sdef;
}

// Takes cols before rows, the reverse of the HLSL spelling: float3x4 is MakeType(BT_Float, 4, 3,
// true).
Type MakeType(BaseType b, int cols, int rows, bool isMatrix)
{
    Type t;
    t.base = b;
    t.cols = cols;
    t.rows = rows;
    t.matrix = isMatrix;
    // A width of 1 gives a scalar, so callers that read float1 or vector<float,1> set the flag
    // themselves afterwards.
    t.vector = !isMatrix && cols > 1;
    return t;
}

namespace
{
// Writes t only when it returns true. The name is split into a base word and a suffix, where the
// suffix may be empty, one digit from 1 to 4, or two such digits around an x.
bool ParseBuiltinType(const std::string& s, Type& t)
{
    static const struct
    {
        const char* name;
        BaseType base;
    } bases[] = {{"float", BT_Float}, {"half", BT_Float}, {"double", BT_Float}, {"int", BT_Int},
                 {"uint", BT_Int},    {"dword", BT_Int},  {"bool", BT_Bool}};
    for (const auto& b : bases)
    {
        size_t len = std::strlen(b.name);
        if (s.compare(0, len, b.name) != 0)
            continue;
        // For "float3x4" the rest is "3x4", so rows come from rest[0] and cols from rest[2].
        std::string rest = s.substr(len);
        if (rest.empty())
        {
            t = MakeType(b.base);
            return true;
        }
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
        {
            t = MakeType(b.base, rest[0] - '0');
            t.vector = true;
            return true;
        }
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4')
        {
            t = MakeType(b.base, rest[2] - '0', rest[0] - '0', true);
            return true;
        }
        // A base word with another suffix, such as "float5" or "intensity", is not a built-in, so
        // it stays free for variables, structs and typedefs.
        return false;
    }
    static const struct
    {
        const char* name;
        BaseType base;
    } objs[] = {{"sampler", BT_Sampler},         {"sampler1D", BT_Sampler1D}, {"sampler2D", BT_Sampler2D},
                {"sampler3D", BT_Sampler3D},     {"samplerCUBE", BT_SamplerCube}, {"sampler_state", BT_Sampler},
                {"void", BT_Void},               {"string", BT_String}};
    for (const auto& o : objs)
        if (s == o.name)
        {
            t = Type();
            t.base = o.base;
            return true;
        }
    // The bare words stand for float4x4 and float4. ReadType handles the forms with angle brackets
    // before it calls this function.
    if (s == "matrix")
    {
        t = MakeType(BT_Float, 4, 4, true);
        return true;
    }
    if (s == "vector")
    {
        t = MakeType(BT_Float, 4);
        return true;
    }
    return false;
}

bool IsTextureObject(const std::string& s)
{
    return s == "texture" || s == "Texture" || s == "texture1D" || s == "texture2D" || s == "texture3D" ||
           s == "textureCUBE" || s == "Texture1D" || s == "Texture2D" || s == "Texture3D" || s == "TextureCube";
}

class Parser
{
  public:
    Parser(const std::vector<Token>& toks, Program& prog, Diagnostics& diag) : m_t(toks), m_prog(prog), m_diag(diag)
    {
    }

    void Run()
    {
        while (!AtEnd())
            TopLevel();
    }

  private:
    // Does no bounds check, so the list must end with TK_End and no method may step past that
    // token. Ahead clamps to the last token instead, which lets callers peek near the end.
    const Token& Cur() const { return m_t[m_pos]; }
    const Token& Ahead(size_t k) const { return m_t[std::min(m_pos + k, m_t.size() - 1)]; }
    bool AtEnd() const { return Cur().kind == TK_End; }
    // Strings and numbers never match, so a string literal holding a brace does not upset
    // SkipBalanced.
    bool Is(const char* s) const { return (Cur().kind == TK_Punct || Cur().kind == TK_Ident) && Cur().text == s; }
    bool Accept(const char* s)
    {
        if (Is(s))
        {
            ++m_pos;
            return true;
        }
        return false;
    }
    void Expect(const char* s)
    {
        if (!Accept(s))
            Fail(std::string("syntax error: expected '") + s + "'");
    }
    // The end token has no useful text to quote, hence the separate message. Since this does not
    // return, ReadType and Primary can end on a call to it without a return value.
    [[noreturn]] void Fail(const std::string& msg) const
    {
        if (AtEnd())
            m_diag.Error(Cur().loc, msg + " at end of input");
        m_diag.Error(Cur().loc, msg + " near '" + Cur().text + "'");
    }
    std::string Ident()
    {
        if (Cur().kind != TK_Ident)
            Fail("syntax error: expected a name");
        return m_t[m_pos++].text;
    }

    // Also resolves a typedef that names a struct, after the struct names themselves. The pointer
    // stays owned by m_prog.
    const StructDef* FindStruct(const std::string& name) const
    {
        for (const auto& s : m_prog.structs)
            if (s->name == name)
                return s.get();
        auto it = m_typedefs.find(name);
        return it != m_typedefs.end() && it->second.base == BT_Struct ? it->second.sdef : nullptr;
    }

    // Depends on what has been parsed so far: a struct or typedef name counts only once its
    // declaration has been read.
    bool IsTypeName(const Token& t) const
    {
        Type ty;
        return t.kind == TK_Ident && (ParseBuiltinType(t.text, ty) || FindStruct(t.text) || m_typedefs.count(t.text));
    }

    // Reads a type name (with vector<T,N>/matrix<T,R,C> forms).
    Type ReadType()
    {
        std::string name = Ident();
        Type t;
        // Without a following "<" the name falls through to ParseBuiltinType, which gives the
        // default float4 or float4x4.
        if ((name == "vector" || name == "matrix") && Is("<"))
        {
            ++m_pos;
            Type b;
            if (!ParseBuiltinType(Ident(), b))
                Fail("bad template type");
            std::vector<int> dims;
            while (Accept(","))
            {
                if (Cur().kind != TK_Number)
                    Fail("expected a number");
                dims.push_back(static_cast<int>(m_t[m_pos++].num));
            }
            Expect(">");
            // The sizes are in source order, so matrix<float,3,4> has dims {3, 4} and passes 4 as
            // cols and 3 as rows. The vector flag is set by hand because MakeType leaves it clear
            // for a width of 1.
            if (name == "vector" && dims.size() == 1 && dims[0] >= 1 && dims[0] <= 4)
            {
                t = MakeType(b.base, dims[0]);
                t.vector = true;
            }
            else if (name == "matrix" && dims.size() == 2 && dims[0] >= 1 && dims[0] <= 4 && dims[1] >= 1 && dims[1] <= 4)
                t = MakeType(b.base, dims[1], dims[0], true);
            else
                Fail("bad template dimensions");
            return t;
        }
        if (ParseBuiltinType(name, t))
            return t;
        auto it = m_typedefs.find(name);
        if (it != m_typedefs.end())
            return it->second;
        if (const StructDef* s = FindStruct(name))
        {
            t.base = BT_Struct;
            t.sdef = s;
            return t;
        }
        // Ident has already moved past the name; stepping back makes the error quote the unknown
        // type and not the token after it.
        --m_pos;
        Fail("unknown type");
    }

    // Call with the opening token current. The body runs before the test, so that token raises
    // level to 1 and the loop ends just after its matching close. Reaching the end of input first
    // is an error.
    void SkipBalanced(const char* open, const char* close)
    {
        int level = 0;
        do
        {
            if (AtEnd())
                Fail(std::string("missing '") + close + "'");
            if (Is(open))
                ++level;
            else if (Is(close))
                --level;
            ++m_pos;
        } while (level > 0);
    }

    void SkipAnnotations()
    {
        if (Is("<"))
            SkipBalanced("<", ">");
    }

    // Returns 0 when there is no bracket, which is how Type marks a non-array. The size may be an
    // expression as long as ConstInt can fold it: with a global static const int N = 4, [N * 2 +
    // 1] gives 9.
    int ArraySuffix()
    {
        if (!Accept("["))
            return 0;
        ExprP e = Expression();
        Expect("]");
        double v = 0;
        if (!ConstInt(*e, v) || v < 1 || v > 4096)
            m_diag.Error(e->loc, "array size must be a positive literal");
        return static_cast<int>(v);
    }

    // Folds number literals, names of initialised const or static globals, and + - * / over those.
    // Other kinds, a unary minus among them, return false, and v is then not to be used.
    bool ConstInt(const Expr& e, double& v) const
    {
        if (e.kind == EK_Number)
        {
            v = e.num;
            return true;
        }
        if (e.kind == EK_Ident)
        {
            // Only globals are searched, so a local const cannot size an array. A plain global
            // does not qualify either: its initialiser is just the default of a uniform.
            for (const VarDecl& g : m_prog.globals)
                if (g.name == e.name && g.init && (g.isConst || g.isStatic))
                    return ConstInt(*g.init, v);
            return false;
        }
        double a, b;
        if (e.kind == EK_Binary && ConstInt(*e.args[0], a) && ConstInt(*e.args[1], b))
        {
            if (e.op == "+") v = a + b;
            else if (e.op == "-") v = a - b;
            else if (e.op == "*") v = a * b;
            else if (e.op == "/" && b != 0) v = static_cast<long long>(a / b);
            else return false;
            return true;
        }
        return false;
    }

    // ": SEMANTIC", ": register(x)", packoffset; returns the semantic.
    void ReadSuffixes(std::string& semantic, std::string& reg)
    {
        // Suffixes may repeat, as in ": TEXCOORD0 : register(c4)", and a later one of the same
        // sort replaces the earlier. Both outputs stay untouched when there is no colon.
        while (Accept(":"))
        {
            std::string w = Ident();
            if (w == "register" || w == "packoffset")
            {
                Expect("(");
                std::string r;
                // Token texts are joined without separators, so register(vs, c4) yields "vs,c4". A
                // packoffset is read the same way to get past it, then dropped.
                while (!Is(")") && !AtEnd())
                    r += m_t[m_pos++].text;
                Expect(")");
                if (w == "register")
                    reg = r;
            }
            else
                semantic = w;
        }
    }

    void TopLevel()
    {
        if (Accept(";"))
            return;
        // Looks ahead for the brace, with or without a name, to tell a definition from a use such
        // as "struct S v;", which goes on to the declaration path below.
        if (Is("struct") && (Ahead(2).text == "{" || Ahead(1).text == "{"))
        {
            StructDecl();
            Accept(";");
            return;
        }
        if (Accept("typedef"))
        {
            Accept("const");
            Type t = ReadType();
            std::string name = Ident();
            t.array = ArraySuffix();
            // A later typedef of the same name replaces this one.
            m_typedefs[name] = t;
            Expect(";");
            return;
        }
        if (Is("technique") || Is("technique9") || Is("technique10"))
        {
            ++m_pos;
            if (Cur().kind == TK_Ident)
                ++m_pos;
            SkipAnnotations();
            SkipBalanced("{", "}");
            return;
        }
        // Reads the form "pixelfragment name = compile_fragment profile function();". The function
        // is kept by name only and is not looked up here, so it may be defined further down.
        if (Is("vertexfragment") || Is("pixelfragment"))
        {
            FragmentDecl f;
            f.pixel = Is("pixelfragment");
            f.loc = Cur().loc;
            ++m_pos;
            f.name = Ident();
            Expect("=");
            Expect("compile_fragment");
            f.profile = Ident();
            f.function = Ident();
            Expect("(");
            Expect(")");
            Expect(";");
            m_prog.fragments.push_back(f);
            return;
        }
        Loc loc = Cur().loc;
        bool isStatic = false, isConst = false, isUniform = false, rowMajor = false, colMajor = false;
        for (;;)
        {
            if (Accept("static")) isStatic = true;
            else if (Accept("const")) isConst = true;
            else if (Accept("uniform")) isUniform = true;
            else if (Accept("row_major")) rowMajor = true;
            else if (Accept("column_major")) colMajor = true;
            else if (Accept("extern") || Accept("shared") || Accept("volatile") || Accept("inline") || Accept("precise")) {}
            else break;
        }
        if (Cur().kind == TK_Ident && IsTextureObject(Cur().text))
        {
            // Texture objects only matter to effects; skip the declaration.
            while (!Is(";") && !AtEnd())
            {
                // Annotations and brace bodies hold semicolons of their own, so they are skipped
                // whole; otherwise the loop would stop at the first inner one.
                if (Is("<"))
                    SkipAnnotations();
                else if (Is("{"))
                    SkipBalanced("{", "}");
                else
                    ++m_pos;
            }
            Expect(";");
            return;
        }
        // The keyword adds nothing in front of a known struct name; ReadType finds the type from
        // the name alone.
        if (Is("struct"))
            ++m_pos;
        Type t = ReadType();
        if (t.matrix)
            t.rowMajor = rowMajor && !colMajor;
        std::string name = Ident();
        // Function and variable look alike up to this token, which is why type and name are read
        // before the choice is made.
        if (Is("("))
        {
            FunctionDecl(t, name, loc);
            return;
        }
        for (;;)
        {
            // One pass per declarator. All share t, but array length, suffixes and initialiser are
            // read anew, so in "float a[2], b;" only a is an array.
            VarDecl v;
            v.type = t;
            v.name = name;
            v.loc = loc;
            v.isStatic = isStatic;
            v.isConst = isConst;
            // A global without static is set from outside the shader, so it counts as uniform even
            // when the keyword is missing.
            v.isUniform = isUniform || !isStatic;
            v.type.array = ArraySuffix();
            ReadSuffixes(v.semantic, v.reg);
            SkipAnnotations();
            if (Accept("="))
            {
                if (Is("sampler_state") || Is("compile"))
                {
                    // The state body is dropped and init stays null. Braces are skipped as a unit
                    // because the states inside end in semicolons.
                    while (!Is(";") && !AtEnd())
                    {
                        if (Is("{"))
                            SkipBalanced("{", "}");
                        else
                            ++m_pos;
                    }
                }
                else
                    v.init = AssignExpr();
            }
            m_prog.globals.push_back(std::move(v));
            if (!Accept(","))
                break;
            // The first declarator is located at its qualifiers or type; later ones are located at
            // their own names.
            loc = Cur().loc;
            name = Ident();
        }
        Expect(";");
    }

    void StructDecl()
    {
        Expect("struct");
        auto s = std::make_unique<StructDef>();
        s->name = Cur().kind == TK_Ident ? Ident() : "";
        Expect("{");
        while (!Accept("}"))
        {
            if (AtEnd())
                Fail("missing '}'");
            while (Accept("linear") || Accept("centroid") || Accept("nointerpolation") || Accept("noperspective") ||
                   Accept("row_major") || Accept("column_major") || Accept("const"))
            {
            }
            Type t = ReadType();
            do
            {
                StructMember m;
                m.type = t;
                m.name = Ident();
                m.type.array = ArraySuffix();
                std::string reg;
                ReadSuffixes(m.semantic, reg);
                s->members.push_back(m);
            } while (Accept(","));
            Expect(";");
        }
        // Checked after the closing brace. It guarantees that a finished StructDef has at least
        // one member.
        if (s->members.empty())
            Fail("empty struct");
        // The struct is registered only once complete, so a member cannot name the struct that
        // contains it, and the recursion in ElemComps comes to an end.
        m_prog.structs.push_back(std::move(s));
    }

    void FunctionDecl(const Type& ret, const std::string& name, const Loc& loc)
    {
        auto f = std::make_unique<Function>();
        f->name = name;
        f->ret = ret;
        f->loc = loc;
        Expect("(");
        // Both "()" and "(void)" mean no parameters. The second token is checked so that only a
        // lone void is taken this way.
        if (!Is(")") && !(Is("void") && Ahead(1).text == ")"))
        {
            do
            {
                VarDecl p;
                p.loc = Cur().loc;
                bool bIn = false, bOut = false, bUniform = false;
                for (;;)
                {
                    if (Accept("in")) bIn = true;
                    else if (Accept("out")) bOut = true;
                    else if (Accept("inout")) bIn = bOut = true;
                    else if (Accept("uniform")) bUniform = true;
                    else if (Accept("const") || Accept("linear") || Accept("centroid") || Accept("nointerpolation") ||
                             Accept("row_major") || Accept("column_major")) {}
                    else break;
                }
                // uniform wins over any direction keyword, "in out" written apart equals inout,
                // and no keyword at all means in.
                p.storage = bUniform ? PS_Uniform : bOut ? (bIn ? PS_InOut : PS_Out) : PS_In;
                p.type = ReadType();
                p.name = Ident();
                p.type.array = ArraySuffix();
                ReadSuffixes(p.semantic, p.reg);
                if (Accept("="))
                    p.init = AssignExpr();
                f->params.push_back(std::move(p));
            } while (Accept(","));
        }
        else
            Accept("void");
        Expect(")");
        std::string reg;
        ReadSuffixes(f->retSemantic, reg);
        // A prototype is read for its syntax and then discarded with f, so every entry in
        // m_prog.functions has a body.
        if (Accept(";"))
            return;  // prototype
        f->body = Block();
        m_prog.functions.push_back(std::move(f));
    }

    StmtP Block()
    {
        auto s = std::make_unique<Stmt>();
        s->kind = SK_Block;
        s->loc = Cur().loc;
        Expect("{");
        while (!Accept("}"))
        {
            if (AtEnd())
                Fail("missing '}'");
            s->body.push_back(Statement());
        }
        return s;
    }

    // Looks ahead without moving m_pos, so Statement can still choose either path from the first
    // token.
    bool StartsDecl() const
    {
        size_t k = 0;
        while (Ahead(k).kind == TK_Ident && (Ahead(k).text == "const" || Ahead(k).text == "static" ||
                                            Ahead(k).text == "row_major" || Ahead(k).text == "column_major"))
            ++k;
        if (!IsTypeName(Ahead(k)))
            return false;
        // A qualifier before a type can only begin a declaration, so the token after the type need
        // not be examined.
        if (k > 0)
            return true;
        // "float4(...)" is a constructor; "float4 x" a declaration.
        const Token& n = Ahead(k + 1);
        return n.kind == TK_Ident || n.text == "<";
    }

    StmtP Statement()
    {
        auto s = std::make_unique<Stmt>();
        s->loc = Cur().loc;
        // m_depth is shared with AssignExpr and Unary and bounds the recursion of the parser. The
        // guard below lowers it on each return path. An else-if link is a nested Statement, so it
        // costs one level as well.
        if (++m_depth > 200)
            Fail("statements nested too deeply");
        struct DepthGuard
        {
            int& d;
            ~DepthGuard() { --d; }
        } guard{m_depth};
        while (Is("["))
            SkipBalanced("[", "]");  // [unroll], [branch], [flatten], [loop]
        if (Is("{"))
            return Block();
        // Returns the node as built; its default kind is SK_Empty.
        if (Accept(";"))
            return s;
        if (Accept("if"))
        {
            s->kind = SK_If;
            Expect("(");
            s->cond = Expression();
            Expect(")");
            s->thenS = Statement();
            if (Accept("else"))
                s->elseS = Statement();
            return s;
        }
        if (Accept("for"))
        {
            s->kind = SK_For;
            Expect("(");
            // Both statement readers consume the semicolon themselves, so only the empty case has
            // to expect one here.
            if (!Is(";"))
                s->init = StartsDecl() ? DeclStatement() : ExprStatement();
            else
                Expect(";");
            // Condition and step may be absent, as in for (;;), and then stay null.
            if (!Is(";"))
                s->cond = Expression();
            Expect(";");
            if (!Is(")"))
                s->step = Expression();
            Expect(")");
            s->thenS = Statement();
            return s;
        }
        if (Accept("while"))
        {
            s->kind = SK_While;
            Expect("(");
            s->cond = Expression();
            Expect(")");
            s->thenS = Statement();
            return s;
        }
        if (Accept("do"))
        {
            s->kind = SK_Do;
            s->thenS = Statement();
            Expect("while");
            Expect("(");
            s->cond = Expression();
            Expect(")");
            Expect(";");
            return s;
        }
        if (Accept("return"))
        {
            s->kind = SK_Return;
            if (!Is(";"))
                s->expr = Expression();
            Expect(";");
            return s;
        }
        if (Accept("break"))
        {
            s->kind = SK_Break;
            Expect(";");
            return s;
        }
        if (Accept("continue"))
        {
            s->kind = SK_Continue;
            Expect(";");
            return s;
        }
        if (Accept("discard"))
        {
            s->kind = SK_Discard;
            Expect(";");
            return s;
        }
        if (StartsDecl())
            return DeclStatement();
        return ExprStatement();
    }

    StmtP ExprStatement()
    {
        auto s = std::make_unique<Stmt>();
        s->kind = SK_Expr;
        s->loc = Cur().loc;
        s->expr = Expression();
        Expect(";");
        return s;
    }

    StmtP DeclStatement()
    {
        auto s = std::make_unique<Stmt>();
        s->kind = SK_Decl;
        s->loc = Cur().loc;
        bool isConst = false, rowMajor = false;
        for (;;)
        {
            if (Accept("const")) isConst = true;
            else if (Accept("static")) {}
            else if (Accept("row_major")) rowMajor = true;
            else if (Accept("column_major")) {}
            else break;
        }
        Type t = ReadType();
        t.rowMajor = rowMajor;
        // The qualifiers and type are read once and copied into each declarator, while the array
        // length belongs to a single name. A semantic is kept, but register text is read and
        // dropped.
        do
        {
            VarDecl v;
            v.loc = Cur().loc;
            v.type = t;
            v.isConst = isConst;
            v.name = Ident();
            v.type.array = ArraySuffix();
            std::string reg;
            ReadSuffixes(v.semantic, reg);
            if (Accept("="))
                v.init = AssignExpr();
            s->decls.push_back(std::move(v));
        } while (Accept(","));
        Expect(";");
        return s;
    }

    ExprP Node(ExprKind k, const Loc& loc)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->loc = loc;
        return e;
    }

    // Handles the comma operator: "a, b, c" becomes Comma(Comma(a, b), c). Arguments, initialisers
    // and list items call AssignExpr instead, because there a comma separates entries.
    ExprP Expression()
    {
        ExprP e = AssignExpr();
        while (Is(","))
        {
            Loc loc = Cur().loc;
            ++m_pos;
            ExprP c = Node(EK_Comma, loc);
            c->args.push_back(std::move(e));
            c->args.push_back(AssignExpr());
            e = std::move(c);
        }
        return e;
    }

    // Reads one expression without a top-level comma, or a braced list. A pair of parentheses
    // costs two levels of m_depth, one here and one in Unary, so a global initialiser can nest 99
    // pairs: 2 + 2 * 99 = 200.
    ExprP AssignExpr()
    {
        if (++m_depth > 200)
            Fail("expression nested too deeply");
        struct DepthGuard
        {
            int& d;
            ~DepthGuard() { --d; }
        } guard{m_depth};
        if (Is("{"))
        {
            ExprP l = Node(EK_InitList, Cur().loc);
            ++m_pos;
            // Testing for the brace first accepts an empty list and also a trailing comma, as in
            // "{1, 2,}". Items may themselves be lists.
            while (!Accept("}"))
            {
                l->args.push_back(AssignExpr());
                if (!Accept(","))
                {
                    Expect("}");
                    break;
                }
            }
            return l;
        }
        ExprP lhs = Ternary();
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/=", "%="};
        for (const char* op : ops)
            if (Cur().kind == TK_Punct && Cur().text == op)
            {
                ExprP a = Node(EK_Assign, Cur().loc);
                ++m_pos;
                a->op = op;
                a->args.push_back(std::move(lhs));
                // Recursing for the right side makes assignment group from the right: a = b = c
                // becomes Assign(a, Assign(b, c)). Whether the left side can be assigned to is not
                // checked during parsing.
                a->args.push_back(AssignExpr());
                return a;
            }
        return lhs;
    }

    ExprP Ternary()
    {
        ExprP c = Binary(0);
        if (Is("?"))
        {
            ExprP t = Node(EK_Ternary, Cur().loc);
            ++m_pos;
            t->args.push_back(std::move(c));
            // Both branches are full assignment expressions, so a ? b : c ? d : e groups as a ? b
            // : (c ? d : e).
            t->args.push_back(AssignExpr());
            Expect(":");
            t->args.push_back(AssignExpr());
            return t;
        }
        return c;
    }

    // Each row of the table is one precedence level, from the loosest at 0 to the tightest at 9;
    // past the last row Unary takes over. A new operator must go in the row that matches its
    // binding strength.
    ExprP Binary(int level)
    {
        static const std::vector<std::vector<const char*>> ops = {
            {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
            {"*", "/", "%"}};
        if (level >= static_cast<int>(ops.size()))
            return Unary();
        ExprP l = Binary(level + 1);
        for (;;)
        {
            const char* found = nullptr;
            // Whole token texts are compared, so "<" does not match "<=" or "<<".
            if (Cur().kind == TK_Punct)
                for (const char* o : ops[level])
                    if (Cur().text == o)
                        found = o;
            if (!found)
                return l;
            ExprP b = Node(EK_Binary, Cur().loc);
            ++m_pos;
            b->op = found;
            b->args.push_back(std::move(l));
            // The right operand is read one level tighter, so an operator of the same level
            // returns to this loop and groups from the left: a - b - c becomes (a - b) - c. For a
            // + b * c the product is read here as the right operand.
            b->args.push_back(Binary(level + 1));
            l = std::move(b);
        }
    }

    ExprP Unary()
    {
        if (++m_depth > 200)
            Fail("expression nested too deeply");
        struct DepthGuard
        {
            int& d;
            ~DepthGuard() { --d; }
        } guard{m_depth};
        Loc loc = Cur().loc;
        if (Cur().kind == TK_Punct && (Is("-") || Is("+") || Is("!") || Is("~")))
        {
            ExprP u = Node(EK_Unary, loc);
            u->op = m_t[m_pos++].text;
            // Recursing lets prefixes stack, as in -!x. They bind looser than postfix forms, so
            // -v.x negates the member. A negative literal is thus a unary node over a positive
            // number.
            u->args.push_back(Unary());
            return u;
        }
        // The tokens "++" and "--" are distinct from "+" and "-", so the test above does not catch
        // them.
        if (Is("++") || Is("--"))
        {
            ExprP u = Node(EK_PreInc, loc);
            u->op = m_t[m_pos++].text;
            u->args.push_back(Unary());
            return u;
        }
        if (Is("(") && IsTypeName(Ahead(1)))
        {
            // A cast when the parenthesis holds only a type.
            size_t save = m_pos;
            ++m_pos;
            Type t = ReadType();
            int arr = ArraySuffix();
            if (Accept(")"))
            {
                t.array = arr;
                ExprP c = Node(EK_Cast, loc);
                c->type = t;
                // The operand is a unary expression: (float3)v.x + 1 casts v.x and then adds 1.
                c->args.push_back(Unary());
                return c;
            }
            // For "(float3(1, 2, 3))" the type is followed by "(" and not ")", so this is a
            // parenthesised constructor. Restoring m_pos is enough to start over, as the attempt
            // changed no other lasting state.
            m_pos = save;
        }
        return Postfix(Primary());
    }

    ExprP Primary()
    {
        Loc loc = Cur().loc;
        // The reference stays valid when m_pos moves on, because it points into the token list and
        // not at the cursor.
        const Token& t = Cur();
        if (t.kind == TK_Number)
        {
            ExprP e = Node(EK_Number, loc);
            e->num = t.num;
            e->isFloat = t.isFloat;
            ++m_pos;
            return e;
        }
        if (Accept("("))
        {
            ExprP e = Expression();
            Expect(")");
            // Parentheses leave no node of their own; grouping shows only in the shape of the
            // tree.
            return e;
        }
        if (t.kind == TK_Ident)
        {
            // Tested before the name cases, so these words cannot become identifiers. The value is
            // stored in num as 1 or 0.
            if (t.text == "true" || t.text == "false")
            {
                ExprP e = Node(EK_Bool, loc);
                e->num = t.text == "true";
                ++m_pos;
                return e;
            }
            Type ty;
            // A type name followed by "(" or "<" is a constructor. This must come before the call
            // test, or float4(...) would be taken for a function named float4.
            if (IsTypeName(t) && (Ahead(1).text == "(" || Ahead(1).text == "<"))
            {
                ExprP e = Node(EK_Construct, loc);
                e->type = ReadType();
                Expect("(");
                if (!Accept(")"))
                {
                    do
                        e->args.push_back(AssignExpr());
                    while (Accept(","));
                    Expect(")");
                }
                return e;
            }
            // Covers built-in and user functions alike; the name is not resolved during parsing,
            // so an undeclared function raises no error here.
            if (Ahead(1).text == "(")
            {
                ExprP e = Node(EK_Call, loc);
                e->name = t.text;
                m_pos += 2;
                if (!Accept(")"))
                {
                    do
                        e->args.push_back(AssignExpr());
                    while (Accept(","));
                    Expect(")");
                }
                return e;
            }
            ExprP e = Node(EK_Ident, loc);
            e->name = t.text;
            ++m_pos;
            return e;
        }
        Fail("syntax error: unexpected token");
    }

    // Wraps e once per suffix from left to right, so m[2].xyz becomes Member(Index(m, 2), xyz).
    // The base is args[0] in each node. Swizzles and struct members both come out as EK_Member,
    // since types are not known yet.
    ExprP Postfix(ExprP e)
    {
        for (;;)
        {
            Loc loc = Cur().loc;
            if (Accept("."))
            {
                ExprP m = Node(EK_Member, loc);
                m->name = Ident();
                m->args.push_back(std::move(e));
                e = std::move(m);
            }
            else if (Accept("["))
            {
                ExprP m = Node(EK_Index, loc);
                m->args.push_back(std::move(e));
                // A full Expression is allowed here, so a comma inside the brackets is the comma
                // operator, not a second index.
                m->args.push_back(Expression());
                Expect("]");
                e = std::move(m);
            }
            else if (Is("++") || Is("--"))
            {
                ExprP m = Node(EK_PostInc, loc);
                m->op = m_t[m_pos++].text;
                m->args.push_back(std::move(e));
                e = std::move(m);
            }
            else
                return e;
        }
    }

    // Tokens, program and diagnostics are held by reference, so all three must outlive the Parser.
    const std::vector<Token>& m_t;
    size_t m_pos = 0;
    Program& m_prog;
    Diagnostics& m_diag;
    std::map<std::string, Type> m_typedefs;
    // Current nesting of Statement, AssignExpr and Unary together; passing 200 is an error.
    int m_depth = 0;
};
} // namespace

// The token list must not be empty and must end with TK_End, as Preprocess delivers it. On an
// error, prog keeps the declarations completed before it.
void Parse(const std::vector<Token>& tokens, Program& prog, Diagnostics& diag)
{
    Parser p(tokens, prog, diag);
    p.Run();
}
} // namespace hlsl
