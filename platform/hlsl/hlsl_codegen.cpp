// Code generator: evaluates the syntax tree with every function inlined and
// every loop unrolled. Values are lists of scalar components (literals or
// register components), so constants fold, swizzles and constructors cost
// nothing, and "if" statements are flattened by merging the variables of both
// branches with a select.
#include "hlsl_ir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>

namespace hlsl
{
// Matching is exact and case sensitive, so "PS_3_0" is refused. On an unknown name the function
// returns false and leaves profile as the caller set it, so the result must be tested before
// profile is used.
bool ParseProfile(const std::string& name, Profile& profile)
{
    if (name == "vs_2_0") profile = PR_VS2;
    else if (name == "ps_2_0") profile = PR_PS2;
    else if (name == "vs_3_0") profile = PR_VS3;
    else if (name == "ps_3_0") profile = PR_PS3;
    else return false;
    return true;
}

namespace
{
// An evaluated expression. c holds the scalars in a fixed order: members in sequence for structs,
// array elements in sequence, and matrices row by row, so element (r, k) sits at r * cols + k
// whatever layout the registers use. Ints and bools are kept as float numbers too, a bool being 0
// or 1.
struct Value
{
    Type t;
    std::vector<Comp> c;
    // For booleans made by a comparison in a pixel shader: the value is
    // (cond >= 0), negated when condNot; lets a select use one cmp.
    std::vector<Comp> cond;
    bool condNot = false;
};

// The current contents of a variable during evaluation. An assignment replaces entries of c
// instead of emitting a move, so "x = y" produces no instruction: x simply names the same
// registers or literals as y from then on.
struct Var
{
    Type t;
    std::vector<Comp> c;
    bool isConst = false;
    bool hidden = false;
};

// An assignable place: idx[k] is the position inside the variable's component list that component
// k of the place refers to. For a 4x4 matrix m, m[1] gives {4, 5, 6, 7} and m[1].zx gives {6, 4}.
// The variable is held by index because m_vars can reallocate while an expression is evaluated.
struct LValue
{
    int var = -1;
    std::vector<int> idx;
    Type t;
};

// A semantic split into its two parts; name and index together form the key under which inputs,
// outputs and linked values are found.
struct Semantic
{
    std::string name;  // upper case, without the index
    int index = 0;
};

// Declarations carry a usage index of 4 bits.
const int kMaxSemanticIndex = 15;
// One more digit on a value at the cap gives at most 10000009, which still fits an int, so the
// accumulation in SplitSemantic cannot overflow however many digits are written.
const int kSemanticIndexCap = 1000000;

// A saturated index no longer equals what the source said, so messages print a phrase in place of
// the cap.
std::string IndexText(int index)
{
    return index >= kSemanticIndexCap ? std::string("(too large)") : std::to_string(index);
}

// Splits at the trailing digits: "TexCoord12" becomes TEXCOORD with index 12, and a semantic
// without digits gets index 0. The SV_ names are mapped after the split, so "SV_Target1" becomes
// COLOR with index 1 and the rest of the generator deals with a single spelling.
Semantic SplitSemantic(const std::string& s)
{
    Semantic r;
    size_t e = s.size();
    while (e > 0 && std::isdigit(static_cast<unsigned char>(s[e - 1])))
        --e;
    for (size_t i = 0; i < e; ++i)
        r.name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    // Digits past any index a declaration can hold saturate, so that a long
    // index is refused rather than wrapped.
    for (size_t i = e; i < s.size(); ++i)
        r.index = std::min(r.index * 10 + (s[i] - '0'), kSemanticIndexCap);
    if (r.name == "SV_POSITION") r.name = "POSITION";
    if (r.name == "SV_TARGET") r.name = "COLOR";
    if (r.name == "SV_DEPTH") r.name = "DEPTH";
    return r;
}

// The position in the list is the result and is stored as the usage of a register declaration. The
// order matches the Direct3D 9 declaration usages, so entries must not be reordered. Unknown names
// give -1, which callers use as the test for a valid semantic.
int UsageCode(const std::string& n)
{
    static const char* const names[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                        "TEXCOORD", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",
                                        "COLOR", "FOG", "DEPTH", "SAMPLE"};
    for (int i = 0; i < 14; ++i)
        if (n == names[i])
            return i;
    return -1;
}

// State of one inlined call. The members are indexes into m_vars; the flags are ordinary variables
// so that an "if" merges them like other data, which is how a return or break inside a branch
// becomes a run-time condition.
struct Frame
{
    int retVar = -1;
    int doneVar = -1;  // hidden flag: the function has returned
    std::vector<std::pair<int, int>> loops;  // (break flag, continue flag)
};

// Walks the syntax tree once and appends to one straight list of instructions. Eval yields a
// Value, Store puts components into m_vars, and Vec, Dot and Gather turn work on registers into
// instructions. Results go to fresh temporaries that are not overwritten later, and this is what
// allows values to be shared by name, snapshotted around branches and reused from m_cse.
class Generator
{
  public:
    Generator(const Program& prog, Profile profile, const Diagnostics& diag, bool checkOnly)
        : m_prog(prog), m_diag(diag), m_checkOnly(checkOnly)
    {
        m_ir.profile = profile;
        m_vs = profile == PR_VS2 || profile == PR_VS3;
        m_sm3 = profile == PR_VS3 || profile == PR_PS3;
    }

    // Opens the global scope first, since DeclareGlobals and the uniforms of an entry point add
    // their names to it and Inline keeps just that scope visible. With a fragment list the entry
    // name is not looked at. When several functions bear the entry name, the last one in the
    // program is taken.
    IrProgram& Run(const std::string& entry, const std::vector<const Function*>* fragments)
    {
        m_scopes.emplace_back();
        DeclareGlobals();
        if (fragments)
            LinkFragments(*fragments);
        else
        {
            const Function* f = nullptr;
            for (const auto& fn : m_prog.functions)
                if (fn->name == entry)
                    f = fn.get();
            // Error has to leave this function, as f is dereferenced right after; many checks
            // below rely on this in the same way.
            if (!f)
                m_diag.Error(Loc{}, "entry point '" + entry + "' not found");
            CompileEntry(*f);
        }
        return m_ir;
    }

  private:
    // ------------------------------------------------------------ registers and code

    int NewReg(const IrReg& r)
    {
        // Register ids are positions in this list, which only grows, so an id stays valid for the
        // whole run.
        m_ir.regs.push_back(r);
        return static_cast<int>(m_ir.regs.size()) - 1;
    }
    int NewTemp() { return NewReg(IrReg{}); }

    // Components that were never assigned count as literals here, because LitOf reads them as 0.
    // AllLitEq below is stricter and refuses them.
    static bool AllLit(const std::vector<Comp>& c)
    {
        for (const Comp& x : c)
            if (x.k != CK_Lit && x.k != CK_None)
                return false;
        return true;
    }
    // An empty list gives false, so an operand that was not supplied never triggers one of the
    // shortcuts in Vec.
    static bool AllLitEq(const std::vector<Comp>& c, float v)
    {
        for (const Comp& x : c)
            if (x.k != CK_Lit || x.v != v)
                return false;
        return !c.empty();
    }
    static float LitOf(const Comp& c) { return c.k == CK_Lit ? c.v : 0.0f; }

    // Flips the sign in place: a literal changes value, a register component toggles its source
    // modifier. Negation therefore emits nothing, and negating twice restores the component.
    Comp Neg(Comp c) const
    {
        if (c.k == CK_Lit)
            c.v = -c.v;
        else if (c.k == CK_Reg)
            c.neg = !c.neg;
        return c;
    }
    std::vector<Comp> Neg(std::vector<Comp> v) const
    {
        for (Comp& c : v)
            c = Neg(c);
        return v;
    }

    // Places literals into a def register and returns the source reading them.
    Src LiteralSrc(const std::vector<float>& vals)
    {
        auto find = [&](const DefConst& d, float v) {
            for (int i = 0; i < d.n; ++i)
                if (d.v[i] == v)
                    return i;
            return -1;
        };
        // Repeated values need just one slot, so duplicates are removed before space is counted.
        std::vector<float> uniq;
        for (float v : vals)
            if (std::find(uniq.begin(), uniq.end(), v) == uniq.end())
                uniq.push_back(v);
        int best = -1;
        for (size_t d = 0; d < m_ir.defs.size() && best < 0; ++d)
        {
            int missing = 0;
            for (float v : uniq)
                missing += find(m_ir.defs[d], v) < 0;
            // First fit: a def is taken when the values it lacks fit in its free slots. With a def
            // holding (0, 1) and a request for 1, 2, 3, two values are missing and two slots are
            // free, so it becomes (0, 1, 2, 3) and the returned swizzle is yzww.
            if (missing <= 4 - m_ir.defs[d].n)
                best = static_cast<int>(d);
        }
        if (best < 0)
        {
            m_ir.defs.emplace_back();
            best = static_cast<int>(m_ir.defs.size()) - 1;
            IrReg r;
            r.file = RF_Def;
            r.def = best;
            // m_defRegs runs parallel to m_ir.defs: entry i is the register id of def i. Both must
            // grow together, otherwise a literal would be read from the wrong constant.
            m_defRegs.push_back(NewReg(r));
        }
        DefConst& d = m_ir.defs[best];
        Src s;
        s.reg = m_defRegs[best];
        // All four swizzle positions are filled, and requests shorter than four repeat their last
        // value. A single literal thus reads the same in every channel and can serve a scalar
        // operand.
        for (size_t i = 0; i < 4; ++i)
        {
            float v = vals[std::min(i, vals.size() - 1)];
            int k = find(d, v);
            if (k < 0)
            {
                k = d.n;
                d.v[d.n++] = v;
            }
            s.swz[i] = static_cast<uint8_t>(k);
        }
        return s;
    }

    // Makes one instruction source from up to four components, moving them
    // into a temporary when they come from several registers. With
    // identityFill the unused positions keep their own component (texture
    // coordinates), else the last component is repeated.
    Src Gather(const std::vector<Comp>& comps, bool identityFill = false)
    {
        // Works on a copy because unset components are replaced by 0 here, and the copy is also
        // what the memo key below is made from.
        std::vector<Comp> c = comps;
        for (Comp& x : c)
            if (x.k == CK_None)
                x = Lit(0);
            else if (x.k == CK_Sampler)
                m_diag.Error(m_loc, "a sampler cannot be used in arithmetic");
        int n = static_cast<int>(c.size());
        if (AllLit(c))
        {
            std::vector<float> v;
            for (const Comp& x : c)
                v.push_back(x.v);
            return LiteralSrc(v);
        }
        // A source operand has one register, one sign and one relative index for all its channels,
        // so the components must agree in all three. (r2.y, r2.x) becomes r2.yxxx without an
        // instruction, or r2.yxzw with identityFill, while (-r0.x, r0.y) has to be collected in a
        // temporary.
        bool same = true;
        for (const Comp& x : c)
            if (x.k != CK_Reg || x.reg != c[0].reg || x.neg != c[0].neg || x.rel != c[0].rel)
                same = false;
        if (same)
        {
            Src s;
            s.reg = c[0].reg;
            s.neg = c[0].neg;
            s.rel = c[0].rel;
            for (int i = 0; i < 4; ++i)
                s.swz[i] = i < n ? c[i].c : (identityFill ? static_cast<uint8_t>(i) : c[n - 1].c);
            if (identityFill)
                for (int i = n; i < 4; ++i)
                    s.swz[i] = static_cast<uint8_t>(i);
            return s;
        }
        // The first key field carries the fill mode, because the two modes return different
        // swizzles for the same components.
        std::string key = CseKey(identityFill ? 1 : 0, false, {&c});
        auto memo = m_gathers.find(key);
        if (memo != m_gathers.end())
            return memo->second;
        Src result = GatherNew(c, identityFill);
        m_gathers[key] = result;
        return result;
    }

    // Collects components into a new temporary with one mov for each distinct combination of
    // register, sign and relative index, and a single mov for all literals. Destination position j
    // keeps component j, so (r0.x, 2, r1.y, 3) takes three movs, with masks x, yw and z.
    Src GatherNew(const std::vector<Comp>& c, bool identityFill)
    {
        int n = static_cast<int>(c.size());
        int t = NewTemp();
        std::vector<bool> done(n, false);
        for (int i = 0; i < n; ++i)
        {
            if (done[i])
                continue;
            Inst in;
            in.op = OP_MOV;
            in.dst = t;
            in.mask = 0;
            in.ns = 1;
            std::vector<float> lits;
            std::vector<int> pos;
            for (int j = i; j < n; ++j)
            {
                bool match = c[i].k == CK_Lit ? c[j].k == CK_Lit
                                              : (c[j].k == CK_Reg && c[j].reg == c[i].reg && c[j].neg == c[i].neg &&
                                                 c[j].rel == c[i].rel);
                if (!match || done[j])
                    continue;
                done[j] = true;
                pos.push_back(j);
                in.mask |= 1 << j;
                if (c[i].k == CK_Lit)
                    lits.push_back(c[j].v);
            }
            if (c[i].k == CK_Lit)
            {
                // Channels outside the mask repeat the first literal, so that LiteralSrc does not
                // have to find room for values nobody reads. For literals 2 and 3 at positions 1
                // and 3 the list is (2, 2, 2, 3).
                std::vector<float> full(4, lits[0]);
                for (size_t k = 0; k < pos.size(); ++k)
                    full[pos[k]] = lits[k];
                in.s[0] = LiteralSrc(full);
            }
            else
            {
                in.s[0].reg = c[i].reg;
                in.s[0].neg = c[i].neg;
                in.s[0].rel = c[i].rel;
                // Masked-out channels repeat the group's first component; the channels this mov
                // writes are then set one by one.
                for (int k = 0; k < 4; ++k)
                    in.s[0].swz[k] = c[i].c;
                for (int p : pos)
                    in.s[0].swz[p] = c[p].c;
            }
            m_ir.code.push_back(in);
        }
        Src s;
        s.reg = t;
        // Positions past the last component repeat it, matching what the single-register path of
        // Gather returns.
        if (!identityFill)
            for (int i = n; i < 4; ++i)
                s.swz[i] = static_cast<uint8_t>(n - 1);
        return s;
    }

    // Names n consecutive components of a register beginning at first; no code is emitted.
    std::vector<Comp> RegComps(int reg, int n, int first = 0)
    {
        std::vector<Comp> r(n);
        for (int i = 0; i < n; ++i)
        {
            r[i].k = CK_Reg;
            r[i].reg = reg;
            r[i].c = static_cast<uint8_t>(first + i);
        }
        return r;
    }

    // Evaluates one component the way the instruction would, so folding does not change a result:
    // rsq, log and pow work on the absolute value, and rcp or rsq of 0 gives infinity instead of
    // trapping. cmp tests a >= 0, so zero picks b.
    static float FoldScalar(uint16_t op, float a, float b, float c)
    {
        switch (op)
        {
        case OP_MOV: return a;
        case OP_ADD: return a + b;
        case OP_MUL: return a * b;
        case OP_MAD: return a * b + c;
        case OP_MIN: return a < b ? a : b;
        case OP_MAX: return a > b ? a : b;
        case OP_SLT: return a < b ? 1.0f : 0.0f;
        case OP_SGE: return a >= b ? 1.0f : 0.0f;
        case OP_CMP: return a >= 0 ? b : c;
        case OP_LRP: return a * b + (1 - a) * c;
        case OP_FRC: return a - std::floor(a);
        case OP_ABS: return std::fabs(a);
        case OP_RCP: return a == 0 ? INFINITY : 1.0f / a;
        case OP_RSQ: return a == 0 ? INFINITY : 1.0f / std::sqrt(std::fabs(a));
        case OP_EXP: return std::exp2(a);
        case OP_LOG: return a == 0 ? -INFINITY : std::log2(std::fabs(a));
        case OP_POW: return std::pow(std::fabs(a), b);
        }
        // Operations without a case fold to 0. For the derivative instructions that is the right
        // answer, since a constant does not vary across pixels.
        return 0;
    }

    // Operations that take one scalar source and so need a separate instruction for each
    // component. This overload is told from the value-making Scalar below by its uint16_t
    // argument.
    static bool Scalar(uint16_t op)
    {
        return op == OP_RCP || op == OP_RSQ || op == OP_EXP || op == OP_LOG || op == OP_POW;
    }

    // Component-wise operation over n components: literal positions fold, the
    // rest become instructions (one per component for the scalar-only ops).
    std::vector<Comp> Vec(uint16_t op, const std::vector<Comp>& a, const std::vector<Comp>& b = {},
                          const std::vector<Comp>& c = {}, bool sat = false)
    {
        int n = static_cast<int>(a.size());
        // The operand count follows from which lists are empty, so b must be given whenever c is.
        // The lists that are given must have as many components as a.
        int ns = b.empty() ? 1 : c.empty() ? 2 : 3;
        // The clamp is spelled out as max with 0 and then min with 1. Literal components fold on
        // the way through both calls.
        if (sat && op == OP_MOV && m_ir.profile == PR_VS2)  // no _sat in vs_2_0
            return Vec(OP_MIN, Vec(OP_MAX, a, std::vector<Comp>(n, Lit(0))), std::vector<Comp>(n, Lit(1)));
        if (!sat)
        {
            // Identities that save an instruction. They are skipped under saturation because
            // returning an operand as it stands would lose the clamp. A mad with a literal 0 or 1
            // operand is reduced to a mul or add, which goes through Vec again and can shrink
            // further.
            if (op == OP_MUL && AllLitEq(a, 1)) return b;
            if (op == OP_MUL && AllLitEq(b, 1)) return a;
            if (op == OP_MUL && (AllLitEq(a, 0) || AllLitEq(b, 0))) return std::vector<Comp>(n, Lit(0));
            if (op == OP_MUL && AllLitEq(a, -1)) return Neg(b);
            if (op == OP_MUL && AllLitEq(b, -1)) return Neg(a);
            if (op == OP_ADD && AllLitEq(a, 0)) return b;
            if (op == OP_ADD && AllLitEq(b, 0)) return a;
            if (op == OP_MAD && (AllLitEq(a, 0) || AllLitEq(b, 0))) return c;
            if (op == OP_MAD && AllLitEq(c, 0)) return Vec(OP_MUL, a, b);
            if (op == OP_MAD && AllLitEq(a, 1)) return Vec(OP_ADD, b, c);
            if (op == OP_MAD && AllLitEq(b, 1)) return Vec(OP_ADD, a, c);
        }
        // the same operation on the same components gives the same result
        std::string key = CseKey(op, sat, {&a, &b, &c});
        auto memo = m_cse.find(key);
        if (memo != m_cse.end())
            return memo->second;
        // The result is remembered with its folded components included, so a later identical
        // request returns the same list of registers and literals.
        std::vector<Comp> out = VecUncached(op, a, b, c, sat, n, ns);
        m_cse[key] = out;
        return out;
    }

    // Builds an exact byte key from operation, saturation and operands. Literals enter by their
    // bit pattern, so 0 and -0 stay apart. A component number is at most 3, which leaves bit 3
    // free for the sign. The separators keep (a, b | c) different from (a | b, c).
    static std::string CseKey(uint16_t op, bool sat, std::initializer_list<const std::vector<Comp>*> srcs)
    {
        std::string k;
        k.reserve(64);
        k.append(reinterpret_cast<const char*>(&op), sizeof(op));
        k += sat ? 'S' : 's';
        for (const std::vector<Comp>* v : srcs)
        {
            k += '|';
            for (const Comp& x : *v)
            {
                k += static_cast<char>(x.k);
                if (x.k == CK_Lit)
                    k.append(reinterpret_cast<const char*>(&x.v), sizeof(x.v));
                else
                {
                    k.append(reinterpret_cast<const char*>(&x.reg), sizeof(x.reg));
                    k.append(reinterpret_cast<const char*>(&x.rel), sizeof(x.rel));
                    k += static_cast<char>(x.c | (x.neg ? 8 : 0));
                }
            }
        }
        return k;
    }

    // Folds the literal positions and packs the rest into the low components of one new temporary.
    // Adding (r0.x, 2, r0.z) and (1, 3, 1) leaves positions 0 and 2, so one add with mask xy is
    // emitted and the result is (t.x, 5, t.y).
    std::vector<Comp> VecUncached(uint16_t op, const std::vector<Comp>& a, const std::vector<Comp>& b,
                                  const std::vector<Comp>& c, bool sat, int n, int ns)
    {
        std::vector<Comp> out(n);
        std::vector<int> pos;
        for (int i = 0; i < n; ++i)
        {
            // A position folds only when all operands in use are free of registers there; LitOf
            // then supplies 0 for an unset component.
            bool lit = a[i].k != CK_Reg && (ns < 2 || b[i].k != CK_Reg) && (ns < 3 || c[i].k != CK_Reg);
            if (lit)
            {
                float r = FoldScalar(op, LitOf(a[i]), ns > 1 ? LitOf(b[i]) : 0, ns > 2 ? LitOf(c[i]) : 0);
                if (sat)
                    r = r < 0 ? 0 : r > 1 ? 1 : r;
                out[i] = Lit(r);
            }
            else
                pos.push_back(i);
        }
        if (pos.empty())
            return out;
        // Selects the unfolded positions of an operand, in the same order for each operand so that
        // channels line up.
        auto pick = [&](const std::vector<Comp>& v) {
            std::vector<Comp> r;
            for (int p : pos)
                r.push_back(v[p]);
            return r;
        };
        int t = NewTemp();
        if (Scalar(op))
        {
            // The instructions share the temporary, each writing one channel: the k-th unfolded
            // position lands in channel k, just as in the vector case.
            for (size_t k = 0; k < pos.size(); ++k)
            {
                Inst in;
                in.op = op;
                in.dst = t;
                in.mask = static_cast<uint8_t>(1 << k);
                in.sat = sat;
                in.ns = ns;
                in.s[0] = Gather({a[pos[k]]});
                if (ns > 1)
                    in.s[1] = Gather({b[pos[k]]});
                m_ir.code.push_back(in);
            }
        }
        else
        {
            Inst in;
            in.op = op;
            in.dst = t;
            // One bit for each packed component, so two remaining positions give the mask 3.
            in.mask = static_cast<uint8_t>((1 << pos.size()) - 1);
            in.sat = sat;
            in.ns = ns;
            in.s[0] = Gather(pick(a));
            if (ns > 1)
                in.s[1] = Gather(pick(b));
            if (ns > 2)
                in.s[2] = Gather(pick(c));
            m_ir.code.push_back(in);
        }
        // Scatters the packed channels back to the positions they came from.
        for (size_t k = 0; k < pos.size(); ++k)
        {
            out[pos[k]].k = CK_Reg;
            out[pos[k]].reg = t;
            out[pos[k]].c = static_cast<uint8_t>(k);
        }
        return out;
    }

    // Vec over any number of components, in groups of four.
    std::vector<Comp> VecN(uint16_t op, const std::vector<Comp>& a, const std::vector<Comp>& b = {},
                           const std::vector<Comp>& c = {}, bool sat = false)
    {
        if (a.size() <= 4)
            return Vec(op, a, b, c, sat);
        std::vector<Comp> out;
        for (size_t i = 0; i < a.size(); i += 4)
        {
            size_t e = std::min(a.size(), i + 4);
            // Operands that were not supplied must stay empty, since Vec counts its sources by
            // emptiness.
            auto sl = [&](const std::vector<Comp>& v) {
                return v.empty() ? v : std::vector<Comp>(v.begin() + i, v.begin() + e);
            };
            std::vector<Comp> r = Vec(op, sl(a), sl(b), sl(c), sat);
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }

    // Dot product of two lists of equal length from 1 to 4. With into set, a three or four
    // component product is written to channel comp of that register, which lets Mul put the dots
    // of a row side by side. Shorter and fully literal products ignore into, so callers have to
    // use the returned component and not assume the register.
    Comp Dot(const std::vector<Comp>& a, const std::vector<Comp>& b, int into = -1, int comp = 0)
    {
        size_t n = a.size();
        if (AllLit(a) && AllLit(b))
        {
            float s = 0;
            for (size_t i = 0; i < n; ++i)
                s += LitOf(a[i]) * LitOf(b[i]);
            return Lit(s);
        }
        if (n == 1)
            return Vec(OP_MUL, a, b)[0];
        if (n == 2)
        {
            // Pixel shaders have dp2add, used here with 0 as the addend. Vertex shaders lack it
            // and take a mul followed by a mad.
            if (!m_vs)
            {
                int t = NewTemp();
                Inst in;
                in.op = OP_DP2ADD;
                in.dst = t;
                in.mask = 1;
                in.ns = 3;
                in.s[0] = Gather(a);
                in.s[1] = Gather(b);
                in.s[2] = Gather({Lit(0)});
                m_ir.code.push_back(in);
                return RegComps(t, 1)[0];
            }
            Comp m = Vec(OP_MUL, {a[0]}, {b[0]})[0];
            return Vec(OP_MAD, {a[1]}, {b[1]}, {m})[0];
        }
        std::string key = CseKey(n == 3 ? OP_DP3 : OP_DP4, false, {&a, &b});
        auto memo = m_cse.find(key);
        // A remembered result is not used when the caller asked for a particular register. The
        // value is then computed again, so that the row stays together and needs no gather later.
        if (memo != m_cse.end() && into < 0)
            return memo->second[0];
        int t = into >= 0 ? into : NewTemp();
        // Registered even when into is set, so later plain dots of the same operands reuse that
        // channel.
        m_cse[key] = RegComps(t, 1, comp);
        Inst in;
        in.op = n == 3 ? OP_DP3 : OP_DP4;
        in.dst = t;
        in.mask = static_cast<uint8_t>(1 << comp);
        in.ns = 2;
        in.s[0] = Gather(a);
        in.s[1] = Gather(b);
        m_ir.code.push_back(in);
        return RegComps(t, 1, comp)[0];
    }

    // Number of registers a gather of these components reads.
    static int Groups(const std::vector<Comp>& c)
    {
        // Register, sign and relative index decide a group, and all literals together form one
        // more. (r0.x, -r0.y, 1) counts 3, which is the number of movs GatherNew would emit.
        std::vector<std::pair<int, int>> seen;
        bool lit = false;
        for (const Comp& x : c)
        {
            if (x.k == CK_Lit)
                lit = true;
            else if (std::find(seen.begin(), seen.end(), std::make_pair(x.reg, x.rel * 2 + x.neg)) == seen.end())
                seen.emplace_back(x.reg, x.rel * 2 + x.neg);
        }
        return static_cast<int>(seen.size()) + lit;
    }

    // ------------------------------------------------------------ types and conversions

    Value MakeValue(const Type& t, std::vector<Comp> c)
    {
        Value v;
        v.t = t;
        v.c = std::move(c);
        return v;
    }

    Value Scalar(float f, BaseType b = BT_Float) { return MakeValue(MakeType(b), {Lit(f)}); }

    // Comparison with zero, giving 0/1 components.
    std::vector<Comp> NotZero(const std::vector<Comp>& c)
    {
        std::vector<Comp> z(c.size(), Lit(0));
        return Compare("!=", c, z, nullptr, nullptr);
    }

    // Converts between numeric shapes as HLSL does: a scalar spreads over the target, larger
    // vectors lose their tail, larger matrices keep their upper left part. Structs and arrays pass
    // through component by component or are refused. Shape is settled first and the change of base
    // type is applied to the components that remain, so dropped ones cost no instruction.
    Value Convert(const Value& v, const Type& to, bool isExplicit = false)
    {
        const Type& from = v.t;
        if (SameShape(from.Elem(), to.Elem()) && from.array == to.array)
            return MakeValue(to, v.c);
        if (to.base == BT_Struct || from.base == BT_Struct || to.array || from.array)
        {
            // A cast may reinterpret a struct or array as another type with the same component
            // count. Without a cast, base type and struct definition have to match as well.
            if (to.Comps() == from.Comps() && (isExplicit || (to.base == from.base && to.sdef == from.sdef)))
                return MakeValue(to, v.c);
            m_diag.Error(m_loc, "cannot convert from '" + from.Name() + "' to '" + to.Name() + "'");
        }
        if (to.IsSampler() || from.IsSampler())
        {
            if (to.IsSampler() && from.IsSampler())
                return MakeValue(to, v.c);
            m_diag.Error(m_loc, "cannot convert from '" + from.Name() + "' to '" + to.Name() + "'");
        }
        if (!from.IsNumeric() || !to.IsNumeric())
            m_diag.Error(m_loc, "cannot convert from '" + from.Name() + "' to '" + to.Name() + "'");
        std::vector<Comp> c;
        int n = to.ElemComps();
        if (v.c.size() == 1)
            c.assign(n, v.c[0]);
        else if (to.matrix && from.matrix)
        {
            // Both dimensions have to shrink or stay equal. Going from 4x4 to 3x3 takes components
            // 0, 1, 2, 4, 5, 6, 8, 9, 10, stepping by the columns of the source.
            if (to.rows > from.rows || to.cols > from.cols)
                m_diag.Error(m_loc, "cannot convert from '" + from.Name() + "' to '" + to.Name() + "'");
            for (int r = 0; r < to.rows; ++r)
                for (int k = 0; k < to.cols; ++k)
                    c.push_back(v.c[r * from.cols + k]);
        }
        else if (static_cast<int>(v.c.size()) == n)
            c = v.c;
        else if (static_cast<int>(v.c.size()) > n && !to.matrix && !from.matrix)
            c.assign(v.c.begin(), v.c.begin() + n);  // truncation
        else if (static_cast<int>(v.c.size()) > n && to.IsScalar())
            c.assign(1, v.c[0]);
        else
            m_diag.Error(m_loc, "cannot convert from '" + from.Name() + "' to '" + to.Name() + "'");
        // Values are stored as floats, so only bool and int targets need work: a bool has to
        // become exactly 0 or 1, since later code multiplies and subtracts it. Ints and bools
        // going to float already hold the right number.
        if (to.base == BT_Bool && from.base != BT_Bool)
            c = NotZero(c);
        else if (to.base == BT_Int && from.base == BT_Float)
            c = Truncate(c);
        Value r = MakeValue(to, c);
        if (to.base == BT_Bool && from.base == BT_Bool && c.size() == v.cond.size() && v.c.size() == v.cond.size())
        {
            r.cond = v.cond;
            r.condNot = v.condNot;
        }
        return r;
    }

    // A register component has its fraction subtracted: 2.75 gives 2.75 - 0.75 = 2. Literals are
    // truncated at once and emit nothing.
    std::vector<Comp> Truncate(const std::vector<Comp>& c)
    {
        if (AllLit(c))
        {
            std::vector<Comp> r;
            for (const Comp& x : c)
                r.push_back(Lit(std::trunc(LitOf(x))));
            return r;
        }
        // floor; integers made from positive values (indices, colours) are exact
        return VecN(OP_ADD, c, Neg(VecN(OP_FRC, c)));
    }

    // Result type of a binary operation. A scalar takes the other side's shape, and two vectors or
    // two matrices shrink to the smaller extent, so float4 with float3 works on float3. Float wins
    // over int and int over bool. With arith set, two bools give int, so that true + true can be
    // 2.
    Type CommonType(const Type& a, const Type& b, bool arith)
    {
        if (!a.IsNumeric() || !b.IsNumeric() || a.array || b.array)
            m_diag.Error(m_loc, "operator cannot be used with '" + a.Name() + "' and '" + b.Name() + "'");
        BaseType base = (a.base == BT_Float || b.base == BT_Float) ? BT_Float
                        : (a.base == BT_Int || b.base == BT_Int || arith) ? BT_Int
                                                                          : BT_Bool;
        Type t;
        if (a.IsScalar())
            t = b;
        else if (b.IsScalar())
            t = a;
        else if (a.matrix && b.matrix)
            t = MakeType(base, std::min(a.cols, b.cols), std::min(a.rows, b.rows), true);
        else if (a.matrix || b.matrix)
        {
            // A vector meets a matrix only when the component counts are equal; the result then
            // has the matrix type.
            if (a.Comps() != b.Comps())
                m_diag.Error(m_loc, "type mismatch between '" + a.Name() + "' and '" + b.Name() + "'");
            t = a.matrix ? a : b;
        }
        else
            t = MakeType(base, std::min(a.cols, b.cols));
        t.base = base;
        // Layout matters just for mapping uniforms to registers. Computed values are always row by
        // row, so the flag is cleared.
        t.rowMajor = false;
        return t;
    }

    // ------------------------------------------------------------ comparisons and selects

    std::vector<Comp> Compare(const std::string& op, const std::vector<Comp>& a, const std::vector<Comp>& b,
                              std::vector<Comp>* cond, bool* condNot)
    {
        size_t n = a.size();
        // Known operands decide the comparison now. cond is left empty in that case, and Select
        // then works from the literal 0/1 values instead.
        if (AllLit(a) && AllLit(b))
        {
            std::vector<Comp> r;
            for (size_t i = 0; i < n; ++i)
            {
                float x = LitOf(a[i]), y = LitOf(b[i]);
                bool v = op == "<" ? x < y : op == ">" ? x > y : op == "<=" ? x <= y : op == ">=" ? x >= y
                                                                               : op == "==" ? x == y
                                                                                            : x != y;
                r.push_back(Lit(v ? 1.0f : 0.0f));
            }
            return r;
        }
        std::vector<Comp> one(n, Lit(1)), zero(n, Lit(0));
        // Vertex shaders have slt and sge, which give 0 or 1 directly. Equality is the product of
        // a >= b and b >= a. Inequality adds a < b and b < a, of which at most one can be 1, so
        // the sum stays 0 or 1.
        if (m_vs)
        {
            if (op == "<") return Vec(OP_SLT, a, b);
            if (op == ">") return Vec(OP_SLT, b, a);
            if (op == ">=") return Vec(OP_SGE, a, b);
            if (op == "<=") return Vec(OP_SGE, b, a);
            if (op == "==") return Vec(OP_MUL, Vec(OP_SGE, a, b), Vec(OP_SGE, b, a));
            return Vec(OP_ADD, Vec(OP_SLT, a, b), Vec(OP_SLT, b, a));
        }
        // pixel shaders: cmp on a difference
        std::vector<Comp> x;
        bool inv = false;
        // Each relation is brought to the form x >= 0, with inv for the complement. a < b is "not
        // a - b >= 0", and a > b is "not b - a >= 0", so equal operands give x = 0 and correctly
        // yield false for both.
        if (op == ">=") x = Vec(OP_ADD, a, Neg(b));
        else if (op == "<") { x = Vec(OP_ADD, a, Neg(b)); inv = true; }
        else if (op == "<=") x = Vec(OP_ADD, b, Neg(a));
        else if (op == ">") { x = Vec(OP_ADD, b, Neg(a)); inv = true; }
        else
        {
            // The negated square is 0 when the difference is 0 and negative otherwise, so the test
            // x >= 0 holds exactly for equal values. For a = 5 and b = 3, x is -4 and the
            // comparison yields not equal.
            std::vector<Comp> d = Vec(OP_ADD, a, Neg(b));
            x = Neg(Vec(OP_MUL, d, d));
            inv = op == "!=";
        }
        // Hands the raw test to the caller, so that a following Select can use it directly and
        // leave the 0/1 result unread.
        if (cond)
        {
            *cond = x;
            *condNot = inv;
        }
        return inv ? Vec(OP_CMP, x, zero, one) : Vec(OP_CMP, x, one, zero);
    }

    // c ? a : b per component; c holds 0/1 components (one or one per component).
    std::vector<Comp> Select(const Value& c, const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        // Starts from a copy of a. Positions where both sides already agree keep it, which makes
        // merging untouched variables free.
        std::vector<Comp> out = a;
        std::vector<int> pos;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const Comp& ci = c.c[c.c.size() == 1 ? 0 : i];
            if (a[i] == b[i])
                continue;
            // A literal condition picks a side without code. What remains is collected in pos and
            // processed four at a time.
            if (ci.k == CK_Lit)
                out[i] = ci.v != 0 ? a[i] : b[i];
            else
                pos.push_back(static_cast<int>(i));
        }
        for (size_t s = 0; s < pos.size(); s += 4)
        {
            std::vector<Comp> ca, cb, cc, cx;
            size_t e = std::min(pos.size(), s + 4);
            for (size_t k = s; k < e; ++k)
            {
                // Unset components are read as 0, so a variable assigned in just one branch still
                // merges into something defined.
                int i = pos[k];
                ca.push_back(a[i].k == CK_None ? Lit(0) : a[i]);
                cb.push_back(b[i].k == CK_None ? Lit(0) : b[i]);
                size_t ci = c.c.size() == 1 ? 0 : i;
                cc.push_back(c.c[ci]);
                if (!c.cond.empty())
                    cx.push_back(c.cond[ci]);
            }
            std::vector<Comp> r;
            // With a raw test at hand one cmp does the select, its operands swapped when condNot
            // is set. Otherwise the 0/1 condition is negated: for 1, -1 >= 0 fails and a is taken;
            // for 0 the test holds and b is taken. Vertex shaders compute c * (a - b) + b.
            if (!m_vs)
            {
                if (!cx.empty())
                    r = c.condNot ? Vec(OP_CMP, cx, cb, ca) : Vec(OP_CMP, cx, ca, cb);
                else
                    r = Vec(OP_CMP, Neg(cc), cb, ca);
            }
            else
                r = Vec(OP_MAD, cc, Vec(OP_ADD, ca, Neg(cb)), cb);
            for (size_t k = s; k < e; ++k)
                out[pos[k]] = r[k - s];
        }
        return out;
    }

    // Bools pass unchanged and keep their cond. Other types are compared with 0, and in a pixel
    // shader the test is kept in cond as well.
    Value BoolValue(const Value& v)
    {
        if (v.t.base == BT_Bool)
            return v;
        Type t = v.t;
        t.base = BT_Bool;
        Value r;
        r.t = t;
        std::vector<Comp> z(v.c.size(), Lit(0));
        r.c = Compare("!=", v.c, z, &r.cond, &r.condNot);
        return r;
    }

    // Statements branch on a single value, so vectors are refused here instead of being cut to
    // their first component.
    Value ScalarCond(const Value& v)
    {
        if (!v.t.IsNumeric() || v.c.size() != 1)
            m_diag.Error(m_loc, "condition must be a scalar");
        return BoolValue(v);
    }

    // ------------------------------------------------------------ variables

    int AddVar(const std::string& name, const Type& t, std::vector<Comp> c, bool isConst = false)
    {
        Var v;
        v.t = t;
        v.c = std::move(c);
        // Fills a missing or short initial value with unset components, which later read as 0 in
        // arithmetic and selects. A variable thus always has as many entries as its type, and
        // LValue indexes stay in range.
        v.c.resize(t.Comps());
        v.isConst = isConst;
        m_vars.push_back(std::move(v));
        int id = static_cast<int>(m_vars.size()) - 1;
        // Unnamed variables stay out of the scope table. The return value and the control flags
        // are created this way and can be reached by index alone.
        if (!name.empty())
            m_scopes.back()[name] = id;
        return id;
    }

    // Searches from the innermost scope outwards, so a local hides an outer variable or global of
    // the same name.
    int FindVar(const std::string& name) const
    {
        for (size_t i = m_scopes.size(); i-- > 0;)
        {
            auto it = m_scopes[i].find(name);
            if (it != m_scopes[i].end())
                return it->second;
        }
        return -1;
    }

    // 1 when the current statement does not run (return, break or continue
    // was taken), a register component when that depends on the data.
    Comp Inactive()
    {
        Comp r = Lit(0);
        // Outside functions there is nothing to skip. While a loop's condition or step is
        // evaluated the answer is forced to 0, which keeps the loop counter a literal.
        if (m_frames.empty() || m_loopControl)
            return r;
        const Frame& f = m_frames.back();
        // Gathers the flags of the innermost inlined call: its return flag and the break and
        // continue flags of all loops open in it. One literal 1 settles the matter; register flags
        // are combined with max, which acts as "or" on 0/1 values.
        std::vector<int> flags{f.doneVar};
        for (const auto& l : f.loops)
        {
            flags.push_back(l.first);
            flags.push_back(l.second);
        }
        for (int id : flags)
        {
            const Comp& c = m_vars[id].c[0];
            if (c.k == CK_Lit && c.v != 0)
                return Lit(1);
            if (c.k == CK_Lit)
                continue;
            r = r.k == CK_Lit ? c : Vec(OP_MAX, {r}, {c})[0];
        }
        return r;
    }

    // All assignments to source variables go through here, including returned values and
    // copied-back out arguments. When a return, break or continue may have been taken at run time,
    // the old components are kept by a select; when it surely was taken, the store is dropped.
    void Store(const LValue& lv, const Value& val)
    {
        Var& var = m_vars[lv.var];
        if (var.isConst)
            m_diag.Error(m_loc, "cannot assign to a constant");
        Value v = Convert(val, lv.t);
        Comp inactive = Inactive();
        if (inactive.k == CK_Lit && inactive.v != 0)
            return;
        std::vector<Comp> old;
        for (int i : lv.idx)
            old.push_back(m_vars[lv.var].c[i]);
        std::vector<Comp> nv = v.c;
        // The flag is 1 when the statement must not run, so the old value sits on the true side of
        // the select.
        if (inactive.k != CK_Lit)
            nv = Select(MakeValue(MakeType(BT_Bool), {inactive}), old, nv);
        for (size_t k = 0; k < lv.idx.size(); ++k)
            m_vars[lv.var].c[lv.idx[k]] = nv[k];
    }

    // Writes past Store on purpose of the flags' own rules: they must be set even though the
    // statement may count as inactive, and SetDone does its own merging.
    void SetFlag(int var, const Comp& c) { m_vars[var].c[0] = c; }

    // ------------------------------------------------------------ globals and uniforms

    static int RegsPerElem(const Type& t)
    {
        // Registers taken by one element of type t. Array lengths of struct members are multiplied
        // in here; the length of t itself is left to the caller.
        if (t.base == BT_Struct)
        {
            int n = 0;
            for (const StructMember& m : t.sdef->members)
                n += RegsPerElem(m.type.Elem()) * (m.type.array ? m.type.array : 1);
            return n;
        }
        // One register per row or per column, depending on the layout. A float4x3 takes 3
        // registers by columns and 4 when declared row major. Scalars and vectors take a full
        // register each, so float a[4] needs 4.
        if (t.matrix)
            return t.rowMajor ? t.rows : t.cols;
        return 1;
    }

    // Gives one id for each pair of uniform and offset. Gather compares ids, so two ids for the
    // same constant would make it copy components that one swizzle could read.
    int UniformReg(int sym, int offset)
    {
        auto key = std::make_pair(sym, offset);
        auto it = m_uniformRegs.find(key);
        if (it != m_uniformRegs.end())
            return it->second;
        IrReg r;
        r.file = RF_Uniform;
        r.uniform = sym;
        r.offset = offset;
        int id = NewReg(r);
        m_uniformRegs[key] = id;
        return id;
    }

    // Components of one element (or a whole non-array value) of a uniform,
    // starting at register offset 'base'.
    void UniformComps(int sym, const Type& t, int base, int rel, std::vector<Comp>& out)
    {
        // Elements are laid out one after another, each starting on a register of its own.
        // Recursion handles arrays inside structs and structs inside arrays; rel is passed down
        // unchanged and marks reads that add a computed index.
        if (t.array)
        {
            Type e = t.Elem();
            for (int i = 0; i < t.array; ++i)
                UniformComps(sym, e, base + i * RegsPerElem(e), rel, out);
            return;
        }
        if (t.base == BT_Struct)
        {
            int off = base;
            for (const StructMember& m : t.sdef->members)
            {
                UniformComps(sym, m.type, off, rel, out);
                off += RegsPerElem(m.type.Elem()) * (m.type.array ? m.type.array : 1);
            }
            return;
        }
        if (t.IsSampler())
        {
            // A sampler component carries the uniform's number in reg, not a register id. Tex
            // looks it up there, and Gather refuses such components in arithmetic.
            Comp c;
            c.k = CK_Sampler;
            c.reg = sym;
            out.push_back(c);
            return;
        }
        for (int r = 0; r < t.rows; ++r)
            for (int k = 0; k < t.cols; ++k)
            {
                // Values run row by row while registers may hold columns. Element (1, 2) is
                // channel y of register base + 2 by columns, but channel z of register base + 1 by
                // rows.
                int reg = t.matrix ? (t.rowMajor ? r : k) : 0;
                int comp = t.matrix ? (t.rowMajor ? k : r) : k;
                Comp c;
                c.k = CK_Reg;
                c.reg = UniformReg(sym, base + reg);
                c.c = static_cast<uint8_t>(comp);
                c.rel = rel;
                out.push_back(c);
            }
    }

    // Creates the symbol and a constant variable that names its registers, so uniforms are read
    // through the same path as locals and Store refuses to assign them. The name goes into the
    // scope that is innermost at the time, which is the global one for the callers here.
    int AddUniform(const std::string& name, const Type& t, const std::string& reg, const Loc& loc)
    {
        if (t.IsSampler() && t.array)
            m_diag.Error(loc, "sampler arrays are not supported");
        if (!t.IsSampler() && !t.IsNumeric() && t.base != BT_Struct)
            m_diag.Error(loc, "unsupported uniform type '" + t.Name() + "'");
        UniformSym u;
        u.name = name;
        u.type = t;
        u.sampler = t.IsSampler();
        u.regCount = u.sampler ? 1 : RegsPerElem(t.Elem()) * (t.array ? t.array : 1);
        if (!reg.empty())
        {
            char k = static_cast<char>(std::tolower(static_cast<unsigned char>(reg[0])));
            // The letter has to fit the kind, s for samplers and c for the rest, followed by at
            // least one digit. "c12" gives register 12.
            if ((u.sampler && k != 's') || (!u.sampler && k != 'c') || reg.size() < 2 ||
                !std::isdigit(static_cast<unsigned char>(reg[1])))
                m_diag.Error(loc, "bad register '" + reg + "' for '" + name + "'");
            u.explicitReg = std::atoi(reg.c_str() + 1);
        }
        m_ir.uniforms.push_back(u);
        int sym = static_cast<int>(m_ir.uniforms.size()) - 1;
        std::vector<Comp> c;
        // Larger uniforms, such as 80 elements of float4 with 320 components, are not expanded
        // here. Index reads single elements from the symbol without this list.
        if (t.Comps() <= 256)
            UniformComps(sym, t, 0, -1, c);
        int id = AddVar(name, t, c, true);
        m_uniformOfVar[id] = sym;
        return id;
    }

    // Static and const globals with a value are evaluated right away, so literal ones fold
    // wherever they are used. The order of declaration matters: an initializer can refer only to
    // globals declared before it.
    void DeclareGlobals()
    {
        for (const VarDecl& g : m_prog.globals)
        {
            m_loc = g.loc;
            if (g.type.base == BT_String || g.type.base == BT_Void)
                continue;
            // A const or static with an initializer never becomes a uniform, and a static without
            // one starts at 0. Only const ones are locked, so functions may assign a plain static.
            bool constant = g.init && (g.isStatic || g.isConst);
            if (constant || (g.isStatic && !g.init))
            {
                Value v = g.init ? Init(g.init.get(), g.type) : MakeValue(g.type, std::vector<Comp>(g.type.Comps(), Lit(0)));
                AddVar(g.name, g.type, v.c, g.isConst);
            }
            else
                AddUniform(g.name, g.type, g.reg, g.loc);
        }
    }

    // ------------------------------------------------------------ inputs and outputs

    int InputReg(const Semantic& s, int comps, const Loc& loc)
    {
        // A semantic gets one register however many parameters name it; a later use just widens
        // the declared mask. A float2 followed by a float4 of the same semantic turns the mask
        // from 3 into 15.
        std::string key = s.name + std::to_string(s.index);
        auto it = m_inputs.find(key);
        if (it != m_inputs.end())
        {
            m_ir.regs[it->second].dclMask |= (1 << comps) - 1;
            return it->second;
        }
        IrReg r;
        r.file = RF_Input;
        r.dclMask = (1 << comps) - 1;
        int usage = UsageCode(s.name);
        switch (m_ir.profile)
        {
        case PR_VS2:
        case PR_VS3:
            if (usage < 0)
                m_diag.Error(loc, "unknown vertex input semantic '" + s.name + "'");
            // Shader input registers are numbered in the order of first use, and the declaration's
            // usage and index tie them to the vertex data. The whole register is declared whatever
            // the parameter size.
            r.d3dType = DR_Input;
            r.d3dIndex = m_numInputs++;
            r.usage = usage;
            r.usageIndex = CheckedIndex(s, loc);
            r.dclMask = 0xF;
            if (r.d3dIndex >= 16)
                m_diag.Error(loc, "too many vertex inputs");
            break;
        case PR_PS2:
            // In ps_2_0 the semantic itself fixes the register: TEXCOORDn is texture register n
            // and COLORn is input register n, so no usage is declared.
            if (s.name == "TEXCOORD" && s.index < 8)
                r.d3dType = DR_Texture, r.d3dIndex = s.index;
            else if (s.name == "COLOR" && s.index < 2)
                r.d3dType = DR_Input, r.d3dIndex = s.index;
            else
                m_diag.Error(loc, "semantic '" + s.name + IndexText(s.index) + "' is not a ps_2_0 input");
            break;
        case PR_PS3:
            // The two special inputs live in the misc register file, position as number 0 and face
            // as number 1, and do not count against the limit of ten.
            if (s.name == "VPOS" || s.name == "VFACE")
            {
                r.d3dType = DR_Misc;
                r.d3dIndex = s.name == "VPOS" ? 0 : 1;
                break;
            }
            if (usage < 0 || s.name == "POSITION")
                m_diag.Error(loc, "semantic '" + s.name + "' is not a ps_3_0 input");
            r.d3dType = DR_Input;
            r.d3dIndex = m_numInputs++;
            r.usage = usage;
            r.usageIndex = CheckedIndex(s, loc);
            if (r.d3dIndex >= 10)
                m_diag.Error(loc, "too many pixel shader inputs");
            break;
        }
        int id = NewReg(r);
        m_inputs[key] = id;
        return id;
    }

    // The usage index of a declaration; an error past what it holds.
    int CheckedIndex(const Semantic& s, const Loc& loc)
    {
        // Both declaration paths for inputs and the vs_3_0 outputs go through this check, since a
        // larger number would not fit the 4 bits of the index.
        if (s.index <= kMaxSemanticIndex)
            return s.index;
        m_diag.Error(loc, "semantic index " + IndexText(s.index) + " of '" + s.name + "' is out of range (0 to 15)");
        return 0;
    }

    // Tests without raising an error; InputComps asks it in check-only mode before it would
    // declare a register.
    bool IsInputSemantic(const Semantic& s) const
    {
        if (m_vs)
            return UsageCode(s.name) >= 0;
        if (m_ir.profile == PR_PS2)
            return (s.name == "TEXCOORD" && s.index < 8) || (s.name == "COLOR" && s.index < 2);
        return s.name == "VPOS" || s.name == "VFACE" || (UsageCode(s.name) >= 0 && s.name != "POSITION");
    }

    // LinkFragments uses this to tell real shader outputs from values that merely pass from one
    // fragment to the next.
    bool IsOutputSemantic(const Semantic& s) const
    {
        if (m_vs)
            return s.name == "POSITION" || s.name == "COLOR" || s.name == "TEXCOORD" || s.name == "FOG" ||
                   s.name == "PSIZE" || (m_sm3 && UsageCode(s.name) >= 0);
        return s.name == "COLOR" || s.name == "DEPTH";
    }

    // Maps an output semantic to a register, one register per semantic. In vs_2_0 and in pixel
    // shaders the semantic decides the register number; in vs_3_0 registers are numbered in order
    // of first use and described by usage, with at most 12 of them.
    int OutputReg(const Semantic& s, int comps, const Loc& loc)
    {
        std::string key = s.name + std::to_string(s.index);
        auto it = m_outputs.find(key);
        if (it != m_outputs.end())
            return it->second;
        IrReg r;
        r.file = RF_Output;
        r.dclMask = (1 << comps) - 1;
        bool ok = true;
        if (m_ir.profile == PR_VS2)
        {
            if (s.name == "POSITION" && s.index == 0) r.d3dType = DR_RastOut, r.d3dIndex = 0;
            else if (s.name == "FOG" && s.index == 0) r.d3dType = DR_RastOut, r.d3dIndex = 1;
            else if (s.name == "PSIZE" && s.index == 0) r.d3dType = DR_RastOut, r.d3dIndex = 2;
            else if (s.name == "COLOR" && s.index < 2) r.d3dType = DR_AttrOut, r.d3dIndex = s.index;
            else if (s.name == "TEXCOORD" && s.index < 8) r.d3dType = DR_TexCrdOut, r.d3dIndex = s.index;
            else ok = false;
        }
        else if (m_ir.profile == PR_VS3)
        {
            r.d3dType = DR_Output;
            r.d3dIndex = m_numOutputs++;
            r.usage = UsageCode(s.name);
            r.usageIndex = CheckedIndex(s, loc);
            ok = r.usage >= 0 && r.d3dIndex < 12;
            if (s.name == "POSITION")
                r.dclMask = 0xF;
        }
        else
        {
            if (s.name == "COLOR" && s.index < 4) r.d3dType = DR_ColorOut, r.d3dIndex = s.index, r.dclMask = 0xF;
            else if (s.name == "DEPTH" && s.index == 0) r.d3dType = DR_DepthOut, r.d3dIndex = 0, r.dclMask = 1;
            else ok = false;
        }
        if (!ok)
            m_diag.Error(loc, "semantic '" + s.name + IndexText(s.index) + "' is not an output of this profile");
        int id = NewReg(r);
        m_outputs[key] = id;
        return id;
    }

    // Input value of a parameter or struct with semantics.
    Value InputValue(const Type& t, const std::string& semantic, const Loc& loc)
    {
        // The components come in the order of the type's members, which is the order Value
        // expects, so a nested input struct needs no further mapping.
        std::vector<Comp> c;
        InputComps(t, semantic, loc, c);
        return MakeValue(t, c);
    }

    // Structs are taken apart and each member uses its own semantic; a semantic given for the
    // struct itself is not consulted. The leaves must be scalars or vectors, because an input
    // register holds at most four components.
    void InputComps(const Type& t, const std::string& semantic, const Loc& loc, std::vector<Comp>& out)
    {
        if (t.base == BT_Struct && !t.array)
        {
            for (const StructMember& m : t.sdef->members)
                InputComps(m.type, m.semantic, loc, out);
            return;
        }
        if (semantic.empty())
            m_diag.Error(loc, "input of type '" + t.Name() + "' has no semantic");
        if (!t.IsNumeric() || t.matrix || t.array)
            m_diag.Error(loc, "unsupported input type '" + t.Name() + "'");
        Semantic s = SplitSemantic(semantic);
        // Linked values are tried before shader inputs, so a fragment reads what an earlier one
        // wrote under the same semantic and no input register is declared for it.
        auto it = m_linked.find(s.name + std::to_string(s.index));
        if (it != m_linked.end())
        {
            // a value produced by an earlier fragment
            Value v = Convert(MakeValue(it->second.t, it->second.c), t);
            out.insert(out.end(), v.c.begin(), v.c.end());
            return;
        }
        // When only checking, a function may carry semantics that the profile does not accept as
        // inputs. Such a parameter gets a plain temporary so the body can still be evaluated.
        int reg = m_checkOnly && !IsInputSemantic(s) ? NewTemp() : InputReg(s, t.cols, loc);
        std::vector<Comp> c = RegComps(reg, t.cols);
        out.insert(out.end(), c.begin(), c.end());
    }

    // One output waiting to be written: a scalar or vector with its semantic. Slots are collected
    // first so that linked fragments can replace each other's outputs before code is emitted.
    struct OutputSlot
    {
        std::string semantic;
        Type type;
        std::vector<Comp> c;
        Loc loc;
    };

    // Mirrors InputComps for results. pos walks through the flat component list and is shared by
    // the recursion, so each leaf takes the next cols components: a float4 followed by a float2
    // takes 0 to 3 and then 4 to 5. Callers start it at 0 for each value.
    void CollectOutputs(const Type& t, const std::string& semantic, const std::vector<Comp>& c, size_t& pos,
                        const Loc& loc, std::vector<OutputSlot>& out)
    {
        if (t.base == BT_Struct && !t.array)
        {
            for (const StructMember& m : t.sdef->members)
                CollectOutputs(m.type, m.semantic, c, pos, loc, out);
            return;
        }
        if (semantic.empty())
            m_diag.Error(loc, "output of type '" + t.Name() + "' has no semantic");
        if (!t.IsNumeric() || t.matrix || t.array)
            m_diag.Error(loc, "unsupported output type '" + t.Name() + "'");
        OutputSlot s;
        s.semantic = semantic;
        s.type = t;
        s.c.assign(c.begin() + pos, c.begin() + pos + t.cols);
        s.loc = loc;
        pos += t.cols;
        out.push_back(s);
    }

    void WriteOutput(const OutputSlot& s)
    {
        Semantic sem = SplitSemantic(s.semantic);
        std::vector<Comp> c = s.c;
        // Pixel colours are completed to four components, with 0 for green and blue and 1 for
        // alpha. A float result c is written as (c, 0, 0, 1).
        bool color = !m_vs && sem.name == "COLOR";
        if (color)
            while (c.size() < 4)
                c.push_back(c.size() == 3 ? Lit(1) : Lit(0));
        int reg = OutputReg(sem, static_cast<int>(c.size()), s.loc);
        // group the components by source register: one mov per group
        int n = static_cast<int>(c.size());
        for (Comp& x : c)
            if (x.k == CK_None)
                x = Lit(0);
        // A colour is written whole by a single mov; components from different registers are first
        // brought together in a temporary by Gather.
        if (color)
        {
            Inst in;
            in.op = OP_MOV;
            in.dst = reg;
            in.mask = 0xF;
            in.ns = 1;
            in.s[0] = Gather(c);
            m_ir.code.push_back(in);
            return;
        }
        std::vector<bool> done(n, false);
        for (int i = 0; i < n; ++i)
        {
            if (done[i])
                continue;
            // Positions that belong to another group repeat the group's first component, so Gather
            // sees one register and returns a plain swizzle. For (r0.x, r1.y, r0.z, 1) three movs
            // result, with masks xz, y and w.
            std::vector<Comp> grp(n, c[i]);
            uint8_t mask = 0;
            for (int j = i; j < n; ++j)
            {
                bool match = c[i].k == CK_Lit ? c[j].k == CK_Lit
                                              : (c[j].k == CK_Reg && c[j].reg == c[i].reg && c[j].neg == c[i].neg &&
                                                 c[j].rel == c[i].rel);
                if (match && !done[j])
                {
                    done[j] = true;
                    grp[j] = c[j];
                    mask |= 1 << j;
                }
            }
            Inst in;
            in.op = OP_MOV;
            in.dst = reg;
            in.mask = mask;
            in.ns = 1;
            in.s[0] = Gather(grp);
            m_ir.code.push_back(in);
        }
    }

    // Turns parameters into registers, inlines the function as if it were called with them, and
    // writes what comes back. Input registers and uniforms must exist before Inline runs, as their
    // components are the arguments.
    void CompileEntry(const Function& f)
    {
        m_loc = f.loc;
        std::vector<Value> args;
        for (const VarDecl& p : f.params)
        {
            // A plain input that has neither a semantic nor a struct type can only be supplied
            // from outside, so it is treated as a uniform too. Structs go on to InputValue, where
            // the members bring their semantics.
            if (p.storage == PS_Uniform || (p.storage == PS_In && p.semantic.empty() && p.type.base != BT_Struct))
            {
                int id = AddUniform(p.name, p.type, p.reg, p.loc);
                args.push_back(MakeValue(p.type, m_vars[id].c));
            }
            else if (p.storage == PS_Out)
                args.push_back(MakeValue(p.type, std::vector<Comp>(p.type.Comps())));
            else
                args.push_back(InputValue(p.type, p.semantic, p.loc));
        }
        std::vector<Value> outs;
        Value ret = Inline(f, args, &outs);
        std::vector<OutputSlot> slots;
        for (size_t i = 0; i < f.params.size(); ++i)
            if (f.params[i].storage == PS_Out || f.params[i].storage == PS_InOut)
            {
                // Each out parameter has a component list of its own, so the position restarts for
                // each of them.
                size_t pos = 0;
                CollectOutputs(f.params[i].type, f.params[i].semantic, outs[i].c, pos, f.params[i].loc, slots);
            }
        if (f.ret.base != BT_Void)
        {
            size_t pos = 0;
            CollectOutputs(f.ret, f.retSemantic, ret.c, pos, f.loc, slots);
        }
        FinishOutputs(slots);
    }

    // Emits the collected slots and verifies the output a stage cannot do without. In check-only
    // mode it returns before both, so a helper that writes neither POSITION nor COLOR passes the
    // check.
    void FinishOutputs(const std::vector<OutputSlot>& slots)
    {
        if (m_checkOnly)
            return;
        bool hasPosition = false, hasColor = false;
        for (const OutputSlot& s : slots)
        {
            WriteOutput(s);
            Semantic sem = SplitSemantic(s.semantic);
            hasPosition |= sem.name == "POSITION";
            hasColor |= sem.name == "COLOR";
        }
        if (m_vs && !hasPosition)
            m_diag.Error(m_loc, "vertex shader must write POSITION");
        if (!m_vs && !hasColor)
            m_diag.Error(m_loc, "pixel shader must write COLOR");
    }

    // Joins several functions into one shader by inlining them in list order. Their out parameters
    // are kept in m_linked under their semantics for later fragments, and those that are also
    // outputs of the profile are gathered in slots and written once at the end.
    void LinkFragments(const std::vector<const Function*>& frags)
    {
        std::vector<OutputSlot> slots;
        for (const Function* f : frags)
        {
            m_loc = f->loc;
            std::vector<Value> args;
            for (const VarDecl& p : f->params)
            {
                if (p.storage == PS_Uniform)
                {
                    // Fragments naming the same uniform share it. AddUniform puts the name into
                    // the global scope, where this lookup finds it for the next fragment; a global
                    // that is not a uniform does not count.
                    int id = FindVar(p.name);
                    if (id < 0 || !m_uniformOfVar.count(id))
                        id = AddUniform(p.name, p.type, p.reg, p.loc);
                    args.push_back(MakeValue(p.type, m_vars[id].c));
                }
                else if (p.storage == PS_Out)
                    args.push_back(MakeValue(p.type, std::vector<Comp>(p.type.Comps())));
                else
                    args.push_back(InputValue(p.type, p.semantic, p.loc));
            }
            std::vector<Value> outs;
            Inline(*f, args, &outs);
            for (size_t i = 0; i < f->params.size(); ++i)
            {
                const VarDecl& p = f->params[i];
                if (p.storage != PS_Out && p.storage != PS_InOut)
                    continue;
                if (p.semantic.empty())
                    m_diag.Error(p.loc, "fragment output '" + p.name + "' has no semantic");
                Semantic s = SplitSemantic(p.semantic);
                std::string key = s.name + std::to_string(s.index);
                // Replaces an earlier value of the same semantic, so a reader gets the one written
                // by the closest fragment before it.
                m_linked[key] = outs[i];
                if (IsOutputSemantic(s))
                {
                    // Compares the split form, so "COLOR" and "color0" are the same slot. A later
                    // fragment overwrites the earlier entry in place, which keeps a single write
                    // for each output.
                    auto it = std::find_if(slots.begin(), slots.end(),
                                           [&](const OutputSlot& o) { return SplitSemantic(o.semantic).name == s.name &&
                                                                             SplitSemantic(o.semantic).index == s.index; });
                    OutputSlot o{p.semantic, p.type, outs[i].c, p.loc};
                    if (it != slots.end())
                        *it = o;
                    else
                        slots.push_back(o);
                }
            }
        }
        FinishOutputs(slots);
    }

    // ------------------------------------------------------------ functions

    Value Inline(const Function& f, const std::vector<Value>& args, std::vector<Value>* outs)
    {
        if (m_frames.size() > 32)
            m_diag.Error(f.loc, "recursive call of '" + f.name + "'");
        for (const Frame& fr : m_frames)
            (void)fr;
        // Calls are expanded in place, so a function that reaches itself would never finish
        // expanding.
        if (std::find(m_callStack.begin(), m_callStack.end(), &f) != m_callStack.end())
            m_diag.Error(f.loc, "recursive call of '" + f.name + "'");
        if (!f.body)
            m_diag.Error(f.loc, "function '" + f.name + "' has no body");
        m_callStack.push_back(&f);
        size_t varMark = m_vars.size();
        size_t scopeMark = m_scopes.size();
        // parameters and flags live in a scope seeing only the globals
        std::vector<std::map<std::string, int>> saved(m_scopes.begin() + 1, m_scopes.end());
        // The caller's locals are hidden by cutting the scope list down to the globals; the saved
        // scopes are put back at the end. The variables themselves stay in m_vars, so the caller's
        // indexes remain usable.
        m_scopes.resize(1);
        m_scopes.emplace_back();
        std::vector<int> paramVars;
        for (size_t i = 0; i < f.params.size(); ++i)
        {
            const VarDecl& p = f.params[i];
            m_loc = p.loc;
            std::vector<Comp> c = i < args.size() ? Convert(args[i], p.type).c : std::vector<Comp>();
            // Whatever the caller passed for an out parameter is dropped, and it starts unset like
            // a fresh local.
            if (p.storage == PS_Out)
                c.assign(p.type.Comps(), Comp());
            paramVars.push_back(AddVar(p.name, p.type, c));
        }
        Frame fr;
        // A void function also gets a return variable, typed float, so the frame has a valid index
        // in each case. Both variables are unnamed and cannot clash with names in the source.
        fr.retVar = AddVar("", f.ret.base == BT_Void ? MakeType(BT_Float) : f.ret, {});
        fr.doneVar = AddVar("", MakeType(BT_Bool), {Lit(0)});
        m_vars[fr.doneVar].hidden = true;
        m_frames.push_back(fr);
        Statements(f.body->body);
        m_frames.pop_back();
        // Results are copied out before the variables of the call are removed. They are
        // components, not references to variables, so they remain valid afterwards.
        Value ret = MakeValue(f.ret, m_vars[fr.retVar].c);
        if (outs)
            for (size_t i = 0; i < f.params.size(); ++i)
                outs->push_back(MakeValue(f.params[i].type, m_vars[paramVars[i]].c));
        // Drops parameters, locals and flags of the call. The numbers are reused by later
        // variables, so no index into this range may be kept past this point.
        m_vars.resize(varMark);
        m_scopes.resize(1);
        m_scopes.insert(m_scopes.end(), saved.begin(), saved.end());
        (void)scopeMark;
        m_callStack.pop_back();
        return ret;
    }

    // ------------------------------------------------------------ statements

    void Statements(const std::vector<StmtP>& list)
    {
        for (const StmtP& s : list)
        {
            // Once a return, break or continue is certain, the rest of the list is dead and emits
            // nothing. If it only depends on data, evaluation goes on and Store does the
            // selecting.
            Comp in = Inactive();
            if (in.k == CK_Lit && in.v != 0)
                return;
            Statement(*s);
        }
    }

    // Opens a scope for a block or a single statement. A block's list is run directly, because
    // Statement sends a block back here and the two would call each other forever.
    void Scoped(const Stmt& s)
    {
        m_scopes.emplace_back();
        size_t mark = m_vars.size();
        if (s.kind == SK_Block)
            Statements(s.body);
        else
            Statement(s);
        TrimVars(mark);
        m_scopes.pop_back();
    }

    void TrimVars(size_t mark)
    {
        // variables above the mark are out of scope; keep indexes stable by
        // only dropping from the end when nothing refers to them
        if (m_vars.size() > mark)
            m_vars.resize(mark);
    }

    // A braced list is matched by component count alone, with nesting ignored: {{1, 2}, {3, 4}}
    // fills a float4 or a float2x2 alike. A list with one value fills the whole type. Other
    // initializers go through the usual implicit conversion.
    Value Init(const Expr* e, const Type& t)
    {
        if (e->kind == EK_InitList)
        {
            std::vector<Comp> c;
            FlattenInit(e, c);
            if (static_cast<int>(c.size()) != t.Comps())
            {
                if (c.size() == 1)
                    c.assign(t.Comps(), c[0]);
                else
                    m_diag.Error(e->loc, "initializer has " + std::to_string(c.size()) + " values, '" + t.Name() +
                                             "' needs " + std::to_string(t.Comps()));
            }
            return MakeValue(t, c);
        }
        return Convert(Eval(e), t);
    }

    // Values inside braces may be vectors themselves and contribute all their components, so
    // {v.xy, 0, 1} yields four.
    void FlattenInit(const Expr* e, std::vector<Comp>& out)
    {
        if (e->kind == EK_InitList)
        {
            for (const ExprP& a : e->args)
                FlattenInit(a.get(), out);
            return;
        }
        Value v = Eval(e);
        out.insert(out.end(), v.c.begin(), v.c.end());
    }

    void Statement(const Stmt& s)
    {
        m_loc = s.loc;
        switch (s.kind)
        {
        case SK_Empty: break;
        case SK_Block: Scoped(s); break;
        case SK_Expr: Eval(s.expr.get()); break;
        case SK_Decl:
            for (const VarDecl& d : s.decls)
            {
                m_loc = d.loc;
                if (d.type.base == BT_Void || d.type.base == BT_String)
                    m_diag.Error(d.loc, "bad variable type");
                std::vector<Comp> c = d.init ? Init(d.init.get(), d.type).c : std::vector<Comp>();
                AddVar(d.name, d.type, c, d.isConst);
            }
            break;
        case SK_If: If(s); break;
        case SK_For:
        case SK_While:
        case SK_Do: Loop(s); break;
        case SK_Return:
        {
            int doneVar = m_frames.back().doneVar;
            LValue lv;
            lv.var = m_frames.back().retVar;
            lv.t = m_vars[lv.var].t;
            // The return value is always replaced as a whole, so the place covers all its
            // components.
            for (int i = 0; i < lv.t.Comps(); ++i)
                lv.idx.push_back(i);
            const Function* fn = m_callStack.back();
            if (s.expr)
            {
                if (fn->ret.base == BT_Void)
                    m_diag.Error(s.loc, "void function returns a value");
                // The value has to be stored before the done flag is raised; in the other order
                // Inactive would report the statement as skipped and the store would be lost.
                Store(lv, Eval(s.expr.get()));
            }
            else if (fn->ret.base != BT_Void)
                m_diag.Error(s.loc, "function must return a value");
            SetDone(doneVar);
            break;
        }
        case SK_Break:
        case SK_Continue:
        {
            Frame& f = m_frames.back();
            if (f.loops.empty())
                m_diag.Error(s.loc, "break or continue outside a loop");
            // Both flags belong to the innermost loop of the current call, so a break inside an
            // inlined function cannot reach a loop of its caller.
            SetDone(s.kind == SK_Break ? f.loops.back().first : f.loops.back().second);
            break;
        }
        case SK_Discard: Kill({Lit(-1)}); break;
        }
    }

    // Raises a flag under the current condition. If an earlier exit may have been taken at run
    // time, the flag keeps its old value in that case and becomes 1 otherwise, so a break after a
    // possible continue does not count for pixels that continued.
    void SetDone(int flag)
    {
        Comp in = Inactive();
        if (in.k == CK_Lit)
            SetFlag(flag, Lit(1));
        else
            SetFlag(flag, Select(MakeValue(MakeType(BT_Bool), {in}), {m_vars[flag].c[0]}, {Lit(1)})[0]);
    }

    // The condition under which side effects (clip) of the current statement happen.
    Comp Active()
    {
        // Killing a pixel cannot be undone by merging variables afterwards, so the conditions are
        // applied up front: not inactive, times the condition of each enclosing "if". All factors
        // are 0 or 1, which makes the product an "and".
        Comp in = Inactive();
        Comp r = in.k == CK_Lit ? Lit(1.0f - in.v) : Vec(OP_ADD, {Lit(1)}, {Neg(in)})[0];
        for (const Comp& c : m_branch)
            r = Vec(OP_MUL, {r}, {c})[0];
        return r;
    }

    void Kill(const std::vector<Comp>& x)
    {
        if (m_vs)
            m_diag.Error(m_loc, "clip and discard need a pixel shader");
        Comp a = Active();
        std::vector<Comp> v = x;
        // texkill drops the pixel when a component is negative, so 0 stands for "keep". A discard
        // inside "if (c)" tests c ? -1 : 0.
        if (!(a.k == CK_Lit && a.v == 1))
            v = Select(MakeValue(MakeType(BT_Bool), {a}), v, std::vector<Comp>(v.size(), Lit(0)));
        // With a value known now, either nothing is emitted or the kill is unconditional.
        if (AllLit(v))
        {
            bool kill = false;
            for (const Comp& c : v)
                kill |= LitOf(c) < 0;
            if (!kill)
                return;
        }
        std::vector<Comp> full(4);
        // Missing channels repeat the last component, so the extra channels cannot kill a pixel on
        // their own.
        for (int i = 0; i < 4; ++i)
            full[i] = v[std::min<size_t>(i, v.size() - 1)];
        Src s = Gather(full);
        // texkill takes its operand as a plain temporary, without swizzle or sign; anything else,
        // including a literal, is first moved into one.
        bool identity = s.swz[0] == 0 && s.swz[1] == 1 && s.swz[2] == 2 && s.swz[3] == 3 && !s.neg &&
                        m_ir.regs[s.reg].file == RF_Temp;
        if (!identity)
        {
            int t = NewTemp();
            Inst mv;
            mv.op = OP_MOV;
            mv.dst = t;
            mv.ns = 1;
            mv.s[0] = s;
            m_ir.code.push_back(mv);
            s = Src();
            s.reg = t;
        }
        Inst in;
        in.op = OP_TEXKILL;
        in.ns = 1;
        in.s[0] = s;
        m_ir.code.push_back(in);
    }

    // A literal condition evaluates just the branch taken. Otherwise both branches are evaluated
    // from the same starting values and each changed variable becomes a select. For "if (c) return
    // 1; return 2;" the done flag merges to c ? 1 : 0, so the second return keeps the old result
    // wherever c holds.
    void If(const Stmt& s)
    {
        Value c = ScalarCond(Eval(s.cond.get()));
        if (c.c[0].k == CK_Lit)
        {
            if (c.c[0].v != 0)
                Scoped(*s.thenS);
            else if (s.elseS)
                Scoped(*s.elseS);
            return;
        }
        std::vector<std::vector<Comp>> before = Snapshot();
        // The branch list matters to clip and discard alone; ordinary stores run unconditionally
        // inside the branch and are sorted out by the merge.
        m_branch.push_back(c.c[0]);
        Scoped(*s.thenS);
        m_branch.pop_back();
        std::vector<std::vector<Comp>> thenVars = Snapshot();
        // The else branch must see the values from before the "if", or assignments of the first
        // branch would leak into it. Without an else, the old values serve as the other side of
        // the merge.
        Restore(before);
        if (s.elseS)
        {
            Comp nc = Vec(OP_ADD, {Lit(1)}, {Neg(c.c[0])})[0];
            m_branch.push_back(nc);
            Scoped(*s.elseS);
            m_branch.pop_back();
        }
        // Includes the unnamed return value and control flags, which is how a conditional return,
        // break or continue reaches Inactive. Lists that did not change are skipped and cost
        // nothing.
        for (size_t i = 0; i < m_vars.size(); ++i)
            if (!m_vars[i].isConst && thenVars[i] != m_vars[i].c)
                m_vars[i].c = SelectAll(c, thenVars[i], m_vars[i].c);
    }

    // Values of the assignable variables (constants and uniforms never change).
    std::vector<std::vector<Comp>> Snapshot() const
    {
        // Entries of constants are left empty to avoid copying large uniforms, so Restore and the
        // merge must skip constants too.
        std::vector<std::vector<Comp>> r(m_vars.size());
        for (size_t i = 0; i < m_vars.size(); ++i)
            if (!m_vars[i].isConst)
                r[i] = m_vars[i].c;
        return r;
    }

    // Changes what variables contain, not the code already emitted: instructions of the first
    // branch stay and their temporaries are read by the merge.
    void Restore(std::vector<std::vector<Comp>>& snap)
    {
        m_vars.resize(snap.size());
        for (size_t i = 0; i < snap.size(); ++i)
            if (!m_vars[i].isConst)
                m_vars[i].c = snap[i];
    }

    // Cuts long lists, such as structs and matrices, into pieces of four for Select.
    std::vector<Comp> SelectAll(const Value& c, const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        std::vector<Comp> out;
        for (size_t i = 0; i < a.size(); i += 4)
        {
            size_t e = std::min(a.size(), i + 4);
            std::vector<Comp> r = Select(c, std::vector<Comp>(a.begin() + i, a.begin() + e),
                                         std::vector<Comp>(b.begin() + i, b.begin() + e));
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }

    // Unrolls the loop by evaluating the body again for each pass, with the counter as a literal.
    // A break that depends on data does not shorten the unrolling: the remaining passes are still
    // emitted, with their stores turned into selects by the break flag.
    void Loop(const Stmt& s)
    {
        m_scopes.emplace_back();
        size_t mark = m_vars.size();
        if (s.init)
            Statement(*s.init);
        Frame& f = m_frames.back();
        // The flags are created after the init statement and live in the loop's scope, so they
        // vanish with the counter. They are part of m_vars during the body and take part in
        // merges.
        int brk = AddVar("", MakeType(BT_Bool), {Lit(0)});
        int cont = AddVar("", MakeType(BT_Bool), {Lit(0)});
        f.loops.emplace_back(brk, cont);
        for (int iter = 0;; ++iter)
        {
            if (iter >= 1024)
                m_diag.Error(s.loc, "loop runs more than 1024 times");
            // A do loop skips the test on its first pass and is tested like the others from the
            // second on.
            if (s.kind != SK_Do || iter > 0)
            {
                if (s.cond)
                {
                    m_loc = s.cond->loc;
                    // the loop's own counting is not predicated by a taken break
                    m_loopControl = true;
                    Value c = ScalarCond(Eval(s.cond.get()));
                    m_loopControl = false;
                    // The number of passes has to be known while unrolling, so a condition that
                    // ends up in a register cannot be used, for example when the counter was
                    // assigned from an input.
                    if (c.c[0].k != CK_Lit)
                        m_diag.Error(s.cond->loc, "loop condition must be known at compile time (the loop is unrolled)");
                    if (c.c[0].v == 0)
                        break;
                }
                else if (iter >= 1024)
                    break;
            }
            SetFlag(cont, Lit(0));
            Scoped(*s.thenS);
            // A break certain for every pixel ends the unrolling at once; a break flag held in a
            // register does not.
            const Comp& b = m_vars[brk].c[0];
            if (b.k == CK_Lit && b.v != 0)
                break;
            // A continue lasts to the end of the body only, so its flag is lowered before the step
            // and once more before each pass.
            SetFlag(cont, Lit(0));
            if (s.step)
            {
                m_loc = s.step->loc;
                m_loopControl = true;
                Eval(s.step.get());
                m_loopControl = false;
            }
            if (!s.cond && s.kind == SK_For)
            {
                Comp in = Inactive();
                if (!(in.k == CK_Lit && in.v != 0))
                    m_diag.Error(s.loc, "loop without a condition must end with break");
            }
        }
        m_frames.back().loops.pop_back();
        TrimVars(mark);
        m_scopes.pop_back();
    }

    // ------------------------------------------------------------ expressions

    LValue LVal(const Expr* e)
    {
        // Resolves an assignable expression to a variable and positions in it. Member and index
        // forms first resolve the part before them and then pick from its positions, so chains
        // such as s.m[1].x need no special cases.
        m_loc = e->loc;
        switch (e->kind)
        {
        case EK_Ident:
        {
            int id = FindVar(e->name);
            if (id < 0)
                m_diag.Error(e->loc, "undeclared identifier '" + e->name + "'");
            LValue lv;
            lv.var = id;
            lv.t = m_vars[id].t;
            for (int i = 0; i < lv.t.Comps(); ++i)
                lv.idx.push_back(i);
            return lv;
        }
        case EK_Member:
        {
            LValue base = LVal(e->args[0].get());
            std::vector<int> sel;
            Type t = MemberSelect(base.t, e->name, sel, true);
            LValue lv = base;
            lv.t = t;
            lv.idx.clear();
            for (int k : sel)
                lv.idx.push_back(base.idx[k]);
            return lv;
        }
        case EK_Index:
        {
            LValue base = LVal(e->args[0].get());
            Value i = Eval(e->args[1].get());
            // A place is a list of fixed positions, so the index must be a literal; a counter of
            // an unrolled loop is one.
            if (i.c.size() != 1 || i.c[0].k != CK_Lit)
                m_diag.Error(e->loc, "index of an assigned variable must be known at compile time");
            std::vector<int> sel;
            Type t = IndexSelect(base.t, static_cast<int>(i.c[0].v), sel);
            LValue lv = base;
            lv.t = t;
            lv.idx.clear();
            for (int k : sel)
                lv.idx.push_back(base.idx[k]);
            return lv;
        }
        default: m_diag.Error(e->loc, "expression is not assignable");
        }
    }

    // Components picked by ".name" (struct member, swizzle, matrix element).
    Type MemberSelect(const Type& t, const std::string& name, std::vector<int>& sel, bool write)
    {
        // The offset counts components, not registers: in a struct of float3 a and float2 b, b
        // selects 3 and 4.
        if (t.base == BT_Struct && !t.array)
        {
            int off = 0;
            for (const StructMember& m : t.sdef->members)
            {
                if (m.name == name)
                {
                    for (int i = 0; i < m.type.Comps(); ++i)
                        sel.push_back(off + i);
                    return m.type;
                }
                off += m.type.Comps();
            }
            m_diag.Error(m_loc, "'" + name + "' is not a member of '" + t.Name() + "'");
        }
        if (!t.IsNumeric() || t.array)
            m_diag.Error(m_loc, "invalid member '" + name + "'");
        if (t.matrix)
        {
            // _m00 / _11 forms, possibly several
            size_t i = 0;
            while (i < name.size())
            {
                if (name[i] != '_')
                    m_diag.Error(m_loc, "invalid matrix member '" + name + "'");
                int r, c;
                // The "_m" form counts from 0 and the plain form from 1, so in a 4x4 matrix both
                // _m12 and _23 give row 1, column 2 and select component 6. Several can follow
                // each other, up to four in total.
                if (i + 3 < name.size() + 1 && name[i + 1] == 'm' && i + 3 < name.size())
                {
                    r = name[i + 2] - '0';
                    c = name[i + 3] - '0';
                    i += 4;
                }
                else if (i + 2 < name.size())
                {
                    r = name[i + 1] - '1';
                    c = name[i + 2] - '1';
                    i += 3;
                }
                else
                    m_diag.Error(m_loc, "invalid matrix member '" + name + "'");
                if (r < 0 || r >= t.rows || c < 0 || c >= t.cols)
                    m_diag.Error(m_loc, "invalid matrix member '" + name + "'");
                sel.push_back(r * t.cols + c);
            }
            if (sel.size() > 4)
                m_diag.Error(m_loc, "invalid matrix member '" + name + "'");
            return sel.size() == 1 ? MakeType(t.base) : MakeType(t.base, static_cast<int>(sel.size()));
        }
        if (name.size() > 4)
            m_diag.Error(m_loc, "invalid swizzle '" + name + "'");
        int n = t.cols;
        for (char ch : name)
        {
            const char* xyzw = std::strchr("xyzw", ch);
            const char* rgba = std::strchr("rgba", ch);
            int k = xyzw && ch ? static_cast<int>(xyzw - "xyzw") : rgba && ch ? static_cast<int>(rgba - "rgba") : -1;
            if (k < 0 || k >= n)
                m_diag.Error(m_loc, "invalid swizzle '" + name + "'");
            // Reading v.xx is fine, but as a target it would assign one component twice.
            if (write && std::find(sel.begin(), sel.end(), k) != sel.end())
                m_diag.Error(m_loc, "write mask '" + name + "' repeats a component");
            sel.push_back(k);
        }
        return sel.size() == 1 ? MakeType(t.base) : MakeType(t.base, static_cast<int>(sel.size()));
    }

    // Picks an array element, a matrix row or a vector component, testing the most outer kind
    // first. In an array of 2x2 matrices, index 3 selects components 12 to 15; a further index
    // then picks a row from those.
    Type IndexSelect(const Type& t, int i, std::vector<int>& sel)
    {
        if (t.array)
        {
            if (i < 0 || i >= t.array)
                m_diag.Error(m_loc, "array index " + std::to_string(i) + " out of bounds");
            Type e = t.Elem();
            int n = e.Comps();
            for (int k = 0; k < n; ++k)
                sel.push_back(i * n + k);
            return e;
        }
        if (t.matrix)
        {
            if (i < 0 || i >= t.rows)
                m_diag.Error(m_loc, "matrix row " + std::to_string(i) + " out of bounds");
            for (int k = 0; k < t.cols; ++k)
                sel.push_back(i * t.cols + k);
            return t.cols == 1 ? MakeType(t.base) : MakeType(t.base, t.cols);
        }
        if (t.vector)
        {
            if (i < 0 || i >= t.cols)
                m_diag.Error(m_loc, "vector index " + std::to_string(i) + " out of bounds");
            sel.push_back(i);
            return MakeType(t.base);
        }
        m_diag.Error(m_loc, "'" + t.Name() + "' cannot be indexed");
    }

    // Evaluates an expression to components and emits the instructions this needs. m_loc is set
    // again after operands are evaluated, because they move it to their own position and later
    // errors should name this expression.
    Value Eval(const Expr* e)
    {
        if (++m_depth > 400)
            m_diag.Error(e->loc, "expression nested too deeply");
        // Lowers the depth counter on every way out of this function, so sibling expressions do
        // not add up; only real nesting reaches the limit.
        struct Guard
        {
            int& d;
            ~Guard() { --d; }
        } guard{m_depth};
        m_loc = e->loc;
        switch (e->kind)
        {
        case EK_Number: return Scalar(static_cast<float>(e->num), e->isFloat ? BT_Float : BT_Int);
        case EK_Bool: return Scalar(static_cast<float>(e->num), BT_Bool);
        case EK_Ident:
        {
            int id = FindVar(e->name);
            if (id < 0)
                m_diag.Error(e->loc, "undeclared identifier '" + e->name + "'");
            if (m_vars[id].c.size() != static_cast<size_t>(m_vars[id].t.Comps()))
                m_diag.Error(e->loc, "array '" + e->name + "' is too large to use as a whole");
            return MakeValue(m_vars[id].t, m_vars[id].c);
        }
        case EK_Member:
        {
            Value b = Eval(e->args[0].get());
            m_loc = e->loc;
            std::vector<int> sel;
            Type t = MemberSelect(b.t, e->name, sel, false);
            std::vector<Comp> c;
            for (int k : sel)
                c.push_back(b.c[k]);
            return MakeValue(t, c);
        }
        case EK_Index: return Index(e);
        case EK_Unary:
        {
            Value a = Eval(e->args[0].get());
            m_loc = e->loc;
            if (!a.t.IsNumeric())
                m_diag.Error(e->loc, "operator '" + e->op + "' cannot be used with '" + a.t.Name() + "'");
            if (e->op == "+")
                return a;
            if (e->op == "-")
            {
                Type t = a.t;
                // Negating a bool gives 0 or -1, which is no longer a bool, hence the int type.
                if (t.base == BT_Bool)
                    t.base = BT_Int;
                return MakeValue(t, Neg(a.c));
            }
            // Computes 1 - b on the 0/1 values. The raw test is reused with its sense flipped, so
            // a select on !(a < b) still takes a single cmp.
            if (e->op == "!")
            {
                Value b = BoolValue(a);
                Value r = MakeValue(b.t, VecN(OP_ADD, std::vector<Comp>(b.c.size(), Lit(1)), Neg(b.c)));
                if (!b.cond.empty())
                {
                    r.cond = b.cond;
                    r.condNot = !b.condNot;
                }
                return r;
            }
            m_diag.Error(e->loc, "bitwise operators need shader model 4");
        }
        case EK_Binary: return Binary(e);
        case EK_Assign:
        {
            // The target is resolved before the right side is evaluated. A compound operator is
            // reduced to its first character and reads the current components, so "+=" becomes an
            // ordinary addition whose result is converted to the target's type by Store.
            LValue lv = LVal(e->args[0].get());
            Value r = Eval(e->args[1].get());
            m_loc = e->loc;
            if (e->op != "=")
            {
                Value cur = MakeValue(lv.t, {});
                for (int i : lv.idx)
                    cur.c.push_back(m_vars[lv.var].c[i]);
                r = Arith(e->op.substr(0, 1), cur, r);
            }
            Store(lv, r);
            // The result is read back from the variable, so it reflects the conversion and any
            // select that Store applied.
            Value res = MakeValue(lv.t, {});
            for (int i : lv.idx)
                res.c.push_back(m_vars[lv.var].c[i]);
            return res;
        }
        case EK_PreInc:
        case EK_PostInc:
        {
            LValue lv = LVal(e->args[0].get());
            Value cur = MakeValue(lv.t, {});
            for (int i : lv.idx)
                cur.c.push_back(m_vars[lv.var].c[i]);
            // "++" adds an int 1, which leaves an int counter an int and a float variable a float.
            Value nv = Arith(e->op == "++" ? "+" : "-", cur, Scalar(1, BT_Int));
            Store(lv, nv);
            return e->kind == EK_PreInc ? nv : cur;
        }
        case EK_Ternary:
        {
            // Condition and both sides are evaluated in full before the select; there is no jump
            // over the side not taken.
            Value c = Eval(e->args[0].get());
            Value a = Eval(e->args[1].get());
            Value b = Eval(e->args[2].get());
            m_loc = e->loc;
            // Structs and samplers cannot be converted to a common type, so both sides need the
            // same shape and one scalar decides for all components.
            if (a.t.base == BT_Struct || b.t.base == BT_Struct || a.t.IsSampler() || b.t.IsSampler())
            {
                if (!SameShape(a.t, b.t))
                    m_diag.Error(e->loc, "ternary branches differ in type");
                Value bc = ScalarCond(c);
                return MakeValue(a.t, SelectAll(bc, a.c, b.c));
            }
            Type t = CommonType(a.t, b.t, false);
            Value ca = Convert(a, t), cb = Convert(b, t);
            Value bc = BoolValue(c);
            // A vector condition selects component by component and has to match the result; a
            // scalar one applies to all.
            if (bc.c.size() != 1 && bc.c.size() != ca.c.size())
                m_diag.Error(e->loc, "ternary condition has the wrong size");
            return MakeValue(t, SelectAll(bc, ca.c, cb.c));
        }
        case EK_Comma:
            Eval(e->args[0].get());
            return Eval(e->args[1].get());
        case EK_Cast:
        {
            Value a = Eval(e->args[0].get());
            m_loc = e->loc;
            return Convert(a, e->type, true);
        }
        case EK_Construct: return Construct(e);
        case EK_Call: return Call(e);
        case EK_InitList: m_diag.Error(e->loc, "initializer list not allowed here");
        }
        m_diag.Error(e->loc, "bad expression");
    }

    Value Index(const Expr* e)
    {
        // Handles reads; a place to assign to is resolved in LVal. Indexing a uniform array by
        // name is caught first, since only there can the index be computed at run time.
        const Expr* be = e->args[0].get();
        Value iv = Eval(e->args[1].get());
        m_loc = e->loc;
        if (iv.c.size() != 1 || !iv.t.IsNumeric())
            m_diag.Error(e->loc, "index must be a scalar");
        // uniform arrays are indexed without building the whole array
        if (be->kind == EK_Ident)
        {
            int id = FindVar(be->name);
            auto it = id >= 0 ? m_uniformOfVar.find(id) : m_uniformOfVar.end();
            if (it != m_uniformOfVar.end() && m_vars[id].t.array)
            {
                Type el = m_vars[id].t.Elem();
                int stride = RegsPerElem(el);
                std::vector<Comp> c;
                if (iv.c[0].k == CK_Lit)
                {
                    int i = static_cast<int>(iv.c[0].v);
                    if (i < 0 || i >= m_vars[id].t.array)
                        m_diag.Error(e->loc, "array index " + std::to_string(i) + " out of bounds");
                    UniformComps(it->second, el, i * stride, -1, c);
                }
                else
                {
                    if (!m_vs)
                        m_diag.Error(e->loc, "pixel shaders cannot index constants with a computed index");
                    // The hardware index counts registers, so the element number is scaled by the
                    // element size: element 5 of an array of column-major float4x3 starts at
                    // register 15.
                    Comp a = Vec(OP_MUL, {iv.c[0]}, {Lit(static_cast<float>(stride))})[0];
                    // The components keep the position of the index expression in m_ir.rel, not
                    // the expression itself. Reads through different entries are never merged into
                    // one source, because rel takes part in the comparison in Gather.
                    m_ir.rel.push_back(a);
                    UniformComps(it->second, el, 0, static_cast<int>(m_ir.rel.size()) - 1, c);
                }
                return MakeValue(el, c);
            }
        }
        Value b = Eval(be);
        m_loc = e->loc;
        if (iv.c[0].k != CK_Lit)
            m_diag.Error(e->loc, "index must be known at compile time here");
        std::vector<int> sel;
        Type t = IndexSelect(b.t, static_cast<int>(iv.c[0].v), sel);
        std::vector<Comp> c;
        for (int k : sel)
            c.push_back(b.c[k]);
        return MakeValue(t, c);
    }

    // Component-wise arithmetic on the common type. Subtraction is an add with the sign flipped
    // and division a multiply by the reciprocal, so no separate instructions are needed.
    Value Arith(const std::string& op, const Value& a0, const Value& b0)
    {
        Type t = CommonType(a0.t, b0.t, true);
        Value a = Convert(a0, t), b = Convert(b0, t);
        std::vector<Comp> r;
        if (op == "+")
            r = VecN(OP_ADD, a.c, b.c);
        else if (op == "-")
            r = VecN(OP_ADD, a.c, Neg(b.c));
        else if (op == "*")
            r = VecN(OP_MUL, a.c, b.c);
        else if (op == "/")
        {
            // Literal int division rounds toward zero, so 7 / 2 is 3. Dividing by a literal 0 is
            // an error here, as there is no integer result to fold to.
            if (t.base == BT_Int && AllLit(a.c) && AllLit(b.c))
            {
                for (size_t i = 0; i < a.c.size(); ++i)
                {
                    float d = LitOf(b.c[i]);
                    if (d == 0)
                        m_diag.Error(m_loc, "division by zero");
                    r.push_back(Lit(std::trunc(LitOf(a.c[i]) / d)));
                }
            }
            else
                r = VecN(OP_MUL, a.c, VecN(OP_RCP, b.c));
        }
        else if (op == "%")
        {
            if (AllLit(a.c) && AllLit(b.c))
            {
                for (size_t i = 0; i < a.c.size(); ++i)
                {
                    float d = LitOf(b.c[i]);
                    if (d == 0)
                        m_diag.Error(m_loc, "division by zero");
                    r.push_back(Lit(std::fmod(LitOf(a.c[i]), d)));
                }
            }
            else
                r = Fmod(a.c, b.c);
        }
        else
            m_diag.Error(m_loc, "operator '" + op + "' is not supported");
        return MakeValue(t, r);
    }

    // Remainder from the fraction of the quotient: frac(|x / y|) * |y|, given the sign of the
    // quotient. For x = -7 and y = 3 the quotient is about -2.333, the fraction 0.333 times 3 is
    // 1, and the result is -1.
    std::vector<Comp> Fmod(const std::vector<Comp>& a, const std::vector<Comp>& b)
    {
        std::vector<Comp> out;
        for (size_t i = 0; i < a.size(); i += 4)
        {
            size_t e = std::min(a.size(), i + 4);
            std::vector<Comp> x(a.begin() + i, a.begin() + e), y(b.begin() + i, b.begin() + e);
            std::vector<Comp> q = Vec(OP_MUL, x, Vec(OP_RCP, y));
            std::vector<Comp> f = Vec(OP_MUL, Vec(OP_FRC, Vec(OP_ABS, q)), Vec(OP_ABS, y));
            Value c;
            c.t = MakeType(BT_Bool);
            std::vector<Comp> zero(q.size(), Lit(0));
            // Passes cond on, so in a pixel shader the sign is chosen by one cmp on the quotient
            // itself.
            c.c = Compare(">=", q, zero, &c.cond, &c.condNot);
            std::vector<Comp> r = Select(c, f, Neg(f));
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    }

    Value Binary(const Expr* e)
    {
        const std::string& op = e->op;
        Value a = Eval(e->args[0].get());
        Value b = Eval(e->args[1].get());
        m_loc = e->loc;
        if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%")
            return Arith(op, a, b);
        if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=")
        {
            // Operands are compared in their common type, and the result keeps that shape as
            // bools: two float3 values give a bool3, which "if" refuses until any or all reduces
            // it.
            Type t = CommonType(a.t, b.t, false);
            Value ca = Convert(a, t), cb = Convert(b, t);
            t.base = BT_Bool;
            Value r;
            r.t = t;
            if (ca.c.size() > 4)
                m_diag.Error(e->loc, "comparison of matrices is not supported");
            r.c = Compare(op, ca.c, cb.c, &r.cond, &r.condNot);
            return r;
        }
        if (op == "&&" || op == "||")
        {
            // Both operands were already evaluated, so there is no short circuit. On 0/1 values
            // the product is "and" and the maximum is "or".
            Value ba = BoolValue(a), bb = BoolValue(b);
            Type t = CommonType(ba.t, bb.t, false);
            Value ca = Convert(ba, t), cb = Convert(bb, t);
            return MakeValue(t, VecN(op == "&&" ? OP_MUL : OP_MAX, ca.c, cb.c));
        }
        m_diag.Error(e->loc, "operator '" + op + "' needs shader model 4");
    }

    // Strings the components of all arguments together, so float4(v.xyz, 1) takes three and one.
    // The total has to fit exactly, apart from a single component, which is spread over the whole
    // type.
    Value Construct(const Expr* e)
    {
        std::vector<Comp> c;
        for (const ExprP& a : e->args)
        {
            Value v = Eval(a.get());
            if (!v.t.IsNumeric())
                m_diag.Error(a->loc, "constructor argument must be numeric");
            // Conversion is done argument by argument because their base types may differ; int and
            // bool arguments of a float constructor need no change.
            if (v.t.base == BT_Float && e->type.base == BT_Int)
                v.c = Truncate(v.c);
            else if (v.t.base != BT_Bool && e->type.base == BT_Bool)
                v.c = NotZero(v.c);
            c.insert(c.end(), v.c.begin(), v.c.end());
        }
        m_loc = e->loc;
        int n = e->type.Comps();
        if (c.size() == 1 && n > 1)
            c.assign(n, c[0]);
        if (static_cast<int>(c.size()) != n)
            m_diag.Error(e->loc, "'" + e->type.Name() + "' constructor takes " + std::to_string(n) + " values, not " +
                                     std::to_string(c.size()));
        return MakeValue(e->type, c);
    }

    // ------------------------------------------------------------ intrinsics

    const Function* FindFunction(const std::string& name, size_t args) const
    {
        // Chooses by argument count alone; types are not compared. A function with exactly as many
        // parameters is preferred, even over an earlier match that would fill in defaults.
        const Function* best = nullptr;
        for (const auto& f : m_prog.functions)
            if (f->name == name && f->params.size() >= args)
            {
                size_t required = 0;
                for (const VarDecl& p : f->params)
                    required += !p.init;
                if (args >= required && (!best || f->params.size() == args))
                    best = f.get();
            }
        return best;
    }

    // Functions of the program are tried before the intrinsics, so a shader can define its own
    // version of one. Arguments are copied in, the body is inlined, and out and inout results are
    // copied back afterwards.
    Value Call(const Expr* e)
    {
        if (const Function* f = FindFunction(e->name, e->args.size()))
        {
            std::vector<Value> args;
            std::vector<LValue> outs(f->params.size());
            for (size_t i = 0; i < f->params.size(); ++i)
            {
                const VarDecl& p = f->params[i];
                if (i >= e->args.size())
                {
                    // A default value is evaluated at each call that omits the argument.
                    args.push_back(Init(p.init.get(), p.type));
                    continue;
                }
                if (p.storage == PS_Out || p.storage == PS_InOut)
                {
                    // The place is resolved once, before the call, so the copy back goes to the
                    // same components even when the call changes a variable used in the index.
                    outs[i] = LVal(e->args[i].get());
                    Value cur = MakeValue(outs[i].t, {});
                    for (int k : outs[i].idx)
                        cur.c.push_back(m_vars[outs[i].var].c[k]);
                    args.push_back(p.storage == PS_InOut ? Convert(cur, p.type) : MakeValue(p.type, std::vector<Comp>(p.type.Comps())));
                }
                else
                {
                    Value v = Eval(e->args[i].get());
                    m_loc = e->args[i]->loc;
                    args.push_back(Convert(v, p.type));
                }
            }
            std::vector<Value> outv;
            Value r = Inline(*f, args, &outv);
            m_loc = e->loc;
            // The copy back uses Store in the caller's frame, so it is converted to the argument's
            // type and suppressed where the caller has already returned.
            for (size_t i = 0; i < f->params.size(); ++i)
                if (outs[i].var >= 0)
                    Store(outs[i], outv[i]);
            return r;
        }
        std::vector<Value> a;
        for (const ExprP& x : e->args)
            a.push_back(Eval(x.get()));
        m_loc = e->loc;
        return Intrinsic(e, a);
    }

    // Checks count and kind before an intrinsic touches its arguments; the code behind it indexes
    // a[0] to a[n - 1] without further tests.
    void Args(const Expr* e, const std::vector<Value>& a, size_t n)
    {
        if (a.size() != n)
            m_diag.Error(e->loc, "'" + e->name + "' takes " + std::to_string(n) + " arguments");
        for (const Value& v : a)
            if (!v.t.IsNumeric() && !v.t.IsSampler())
                m_diag.Error(e->loc, "bad argument of '" + e->name + "'");
    }

    // Only the type label changes, since ints and bools are already held as float numbers.
    Value FloatOf(const Value& v)
    {
        if (!v.t.IsNumeric())
            m_diag.Error(m_loc, "numeric argument expected");
        Type t = v.t;
        t.base = BT_Float;
        return MakeValue(t, v.c);
    }

    // Brings the arguments to one float shape.
    std::vector<Value> Common(const std::vector<Value>& a)
    {
        // Folds the common type over all arguments, so clamp(v3, 0, 1) brings the two scalars to
        // three components.
        Type t = a[0].t;
        for (size_t i = 1; i < a.size(); ++i)
            t = CommonType(t, a[i].t, true);
        t.base = BT_Float;
        std::vector<Value> r;
        for (const Value& v : a)
            r.push_back(Convert(FloatOf(v), t));
        return r;
    }

    // Emits one texture read. coords is the number of components the form uses: 1 to 3 for plain
    // reads, 4 for the forms that carry a divisor, bias or level in w. The result is always a
    // float4.
    Value Tex(const Expr* e, const std::vector<Value>& a, BaseType want, int coords, uint32_t ctrl, uint16_t op)
    {
        if (a.size() != 2)
            m_diag.Error(e->loc, "'" + e->name + "' takes 2 arguments");
        if (!a[0].t.IsSampler() || a[0].c.empty() || a[0].c[0].k != CK_Sampler)
            m_diag.Error(e->loc, "first argument of '" + e->name + "' must be a sampler");
        if (m_vs && op != OP_TEXLDL)
            m_diag.Error(e->loc, "'" + e->name + "' needs a pixel shader; use the lod form in vs_3_0");
        if (op == OP_TEXLDL && !m_sm3)
            m_diag.Error(e->loc, "'" + e->name + "' needs shader model 3");
        int sym = a[0].c[0].reg;
        UniformSym& u = m_ir.uniforms[sym];
        // A uniform declared with the general sampler type takes the texture type of its first
        // use. A later use with another type is refused, as the register can be declared with one
        // type only.
        if (u.type.base == BT_Sampler)
            u.type.base = want;
        else if (u.type.base != want)
            m_diag.Error(e->loc, "sampler '" + u.name + "' used as two texture types");
        Value uv = Convert(FloatOf(a[1]), MakeType(BT_Float, coords));
        int sreg;
        auto it = m_samplerRegs.find(sym);
        if (it == m_samplerRegs.end())
        {
            IrReg r;
            r.file = RF_Sampler;
            r.uniform = sym;
            sreg = m_samplerRegs[sym] = NewReg(r);
        }
        else
            sreg = it->second;
        Src s = Gather(uv.c, true);
        bool identity = s.swz[0] == 0 && s.swz[1] == 1 && s.swz[2] == 2 && s.swz[3] == 3 && !s.neg;
        RegFile f = m_ir.regs[s.reg].file;
        // Before shader model 3 the coordinates must come unswizzled and without sign from a
        // temporary or a texture coordinate register. So tex2D(s, uv.yx) or coordinates from a
        // uniform are copied first, while a plain TEXCOORD input is used directly.
        if (!m_sm3 && (!identity || (f != RF_Temp && !(f == RF_Input && m_ir.regs[s.reg].d3dType == DR_Texture))))
        {
            int t = NewTemp();
            Inst mv;
            mv.op = OP_MOV;
            mv.dst = t;
            mv.mask = static_cast<uint8_t>((1 << coords) - 1);
            mv.ns = 1;
            mv.s[0] = s;
            m_ir.code.push_back(mv);
            s = Src();
            s.reg = t;
        }
        int t = NewTemp();
        Inst in;
        in.op = op;
        in.ctrl = ctrl;
        in.dst = t;
        in.ns = 2;
        in.s[0] = s;
        in.s[1].reg = sreg;
        m_ir.code.push_back(in);
        return MakeValue(MakeType(BT_Float, 4), RegComps(t, 4));
    }

    // Emits one sincos per register component; which is 0 for the sine and 1 for the cosine.
    std::vector<Comp> SinCos(const std::vector<Comp>& x, int which)
    {
        std::vector<Comp> out;
        // reduce to [-pi, pi], all components at once
        const float kTwoPi = 6.283185307f;
        size_t n = x.size();
        // Computes frac(x / 2pi + 0.5) * 2pi - pi. For x = 7 this is frac(1.614) * 6.283 - 3.142,
        // about 0.717, which equals 7 - 2pi.
        std::vector<Comp> red = VecN(OP_MAD, x, std::vector<Comp>(n, Lit(1.0f / kTwoPi)), std::vector<Comp>(n, Lit(0.5f)));
        red = VecN(OP_FRC, red);
        red = VecN(OP_MAD, red, std::vector<Comp>(n, Lit(kTwoPi)), std::vector<Comp>(n, Lit(-3.141592654f)));
        for (size_t i = 0; i < n; ++i)
        {
            const Comp& c = x[i];
            // Literals are folded from the original argument, which avoids the rounding of the
            // reduction.
            if (c.k != CK_Reg)
            {
                out.push_back(Lit(which == 0 ? std::sin(LitOf(c)) : std::cos(LitOf(c))));
                continue;
            }
            Comp r = red[i];
            int t = NewTemp();
            Inst in;
            in.op = OP_SINCOS;
            in.dst = t;
            // sincos delivers the cosine in x and the sine in y, so the mask and the channel read
            // back below must agree.
            in.mask = which == 0 ? 2 : 1;
            in.ns = m_sm3 ? 1 : 3;
            in.s[0] = Gather({r});
            // The shader model 2 form takes two constant vectors with series coefficients as extra
            // sources; model 3 needs none.
            if (!m_sm3)
            {
                in.s[1] = LiteralSrc({-1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f});
                in.s[2] = LiteralSrc({-0.020833334f, -0.125f, 1.0f, 0.5f});
            }
            m_ir.code.push_back(in);
            out.push_back(RegComps(t, 1, which == 0 ? 1 : 0)[0]);
        }
        return out;
    }

    // There is no sqrt instruction in these profiles. Zero works out: its reciprocal root is
    // infinity, and the reciprocal of that is 0.
    std::vector<Comp> Sqrt(const std::vector<Comp>& x) { return VecN(OP_RCP, VecN(OP_RSQ, x)); }

    // Matrix product. A vector on the left is one row and on the right one column; a scalar on
    // either side scales the other. The same product can be formed in three ways, and the cheapest
    // by instruction estimate is chosen, which depends mostly on how the matrix lies in registers.
    Value Mul(const Value& a0, const Value& b0)
    {
        Value a = FloatOf(a0), b = FloatOf(b0);
        if (a.t.IsScalar() || b.t.IsScalar())
            return Arith("*", a, b);
        auto rowsOf = [](const Type& t) { return t.matrix ? t.rows : 1; };
        auto colsOf = [](const Type& t) { return t.cols; };
        bool av = !a.t.matrix, bv = !b.t.matrix;
        int ar = av ? 1 : rowsOf(a.t), ac = colsOf(a.t);
        int br = bv ? b.t.cols : rowsOf(b.t), bc = bv ? 1 : colsOf(b.t);
        if (av && bv)
        {
            int n = std::min(ac, br);
            return MakeValue(MakeType(BT_Float), {Dot(std::vector<Comp>(a.c.begin(), a.c.begin() + n),
                                                      std::vector<Comp>(b.c.begin(), b.c.begin() + n))});
        }
        // Extra rows or columns of the larger operand are ignored, so a float3 times a 4x4 matrix
        // uses the first three rows.
        int k = std::min(ac, br);  // inner size
        auto A = [&](int i, int j) { return a.c[i * ac + j]; };
        auto B = [&](int i, int j) { return bv ? b.c[i] : b.c[i * bc + j]; };
        std::vector<Comp> out(ar * bc);
        auto rowOfA = [&](int i) { std::vector<Comp> r; for (int m = 0; m < k; ++m) r.push_back(A(i, m)); return r; };
        auto colOfA = [&](int m) { std::vector<Comp> r; for (int i = 0; i < ar; ++i) r.push_back(A(i, m)); return r; };
        auto rowOfB = [&](int m) { std::vector<Comp> r; for (int j = 0; j < bc; ++j) r.push_back(B(m, j)); return r; };
        auto colOfB = [&](int j) { std::vector<Comp> r; for (int m = 0; m < k; ++m) r.push_back(B(m, j)); return r; };
        // moves needed to bring components into one register
        auto g = [](const std::vector<Comp>& c) { int n = Groups(c); return n > 1 ? n : 0; };
        // three ways: one dot per element, or sums of scaled rows of B, or of scaled columns of A
        int dotCost = ar * bc, rowCost = ar * k * ((bc + 3) / 4), colCost = bc * k * ((ar + 3) / 4);
        // A gather costs extra when a row or column is spread over registers. For mul(M, v) with a
        // column-major 4x4 uniform, dots cost 4 + 16 = 20 and scaled rows 16, but scaled columns
        // just 4: one mul and three mads. For mul(v, M) the columns are ready to use and four dots
        // win.
        for (int i = 0; i < ar; ++i)
            dotCost += g(rowOfA(i));
        for (int j = 0; j < bc; ++j)
            dotCost += g(colOfB(j));
        for (int m = 0; m < k; ++m)
        {
            rowCost += g(rowOfB(m));
            colCost += g(colOfA(m));
        }
        // With an inner size of 1 there is nothing to sum, so the dot form is priced out and a
        // plain scaled row or column is used.
        if (k < 2)
            dotCost = rowCost + 1;
        if (dotCost <= rowCost && dotCost <= colCost)
        {
            for (int i = 0; i < ar; ++i)
            {
                // Shorter dots ignore a given register, so none is reserved for them.
                int t = k >= 3 && bc <= 4 ? NewTemp() : -1;  // the dots of one row share a register
                for (int j = 0; j < bc; ++j)
                    out[i * bc + j] = Dot(rowOfA(i), colOfB(j), t, j);
            }
        }
        else if (rowCost <= colCost)
        {
            // Row i of the result is the sum over m of A(i, m) times row m of B, built with a mul
            // for the first term and a mad for each further one.
            for (int i = 0; i < ar; ++i)
            {
                std::vector<Comp> acc;
                for (int m = 0; m < k; ++m)
                {
                    std::vector<Comp> sc(bc, A(i, m));
                    acc = acc.empty() ? VecN(OP_MUL, sc, rowOfB(m)) : VecN(OP_MAD, sc, rowOfB(m), acc);
                }
                for (int j = 0; j < bc; ++j)
                    out[i * bc + j] = acc[j];
            }
        }
        else
        {
            // The same sum seen by columns: column j is the sum over m of column m of A times B(m,
            // j), scattered into the row order of out.
            for (int j = 0; j < bc; ++j)
            {
                std::vector<Comp> acc;
                for (int m = 0; m < k; ++m)
                {
                    std::vector<Comp> sc(ar, B(m, j));
                    acc = acc.empty() ? VecN(OP_MUL, colOfA(m), sc) : VecN(OP_MAD, colOfA(m), sc, acc);
                }
                for (int i = 0; i < ar; ++i)
                    out[i * bc + j] = acc[i];
            }
        }
        Type t;
        if (av)
            t = MakeType(BT_Float, bc);
        else if (bv)
            t = MakeType(BT_Float, ar);
        else
            t = MakeType(BT_Float, bc, ar, true);
        // A single component is labelled as a scalar, so later conversions spread it instead of
        // treating it as a vector of one.
        if (t.cols == 1 && !t.matrix)
            t = MakeType(BT_Float);
        return MakeValue(t, out);
    }

    // Expands a built-in function by name. Most forms bring their arguments to one float shape
    // with Common or FloatOf and then go through Vec, which means calls on literals fold. Unknown
    // names end in the error at the bottom, so each new function needs a test before that.
    Value Intrinsic(const Expr* e, const std::vector<Value>& a)
    {
        const std::string& n = e->name;
        // Shared frame of the one-argument functions: checks the count, relabels the argument as
        // float, applies f to all components and keeps the shape.
        auto unary = [&](std::function<std::vector<Comp>(const std::vector<Comp>&)> f) {
            Args(e, a, 1);
            Value v = FloatOf(a[0]);
            return MakeValue(v.t, f(v.c));
        };
        if (n == "mul")
        {
            Args(e, a, 2);
            return Mul(a[0], a[1]);
        }
        if (n == "dot")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            if (c[0].t.matrix)
                m_diag.Error(e->loc, "dot needs vectors");
            return MakeValue(MakeType(BT_Float), {Dot(c[0].c, c[1].c)});
        }
        if (n == "cross")
        {
            Args(e, a, 2);
            Value x = Convert(FloatOf(a[0]), MakeType(BT_Float, 3)), y = Convert(FloatOf(a[1]), MakeType(BT_Float, 3));
            if (AllLit(x.c) && AllLit(y.c))
            {
                float p[3], q[3];
                for (int i = 0; i < 3; ++i)
                    p[i] = LitOf(x.c[i]), q[i] = LitOf(y.c[i]);
                return MakeValue(x.t, {Lit(p[1] * q[2] - p[2] * q[1]), Lit(p[2] * q[0] - p[0] * q[2]),
                                       Lit(p[0] * q[1] - p[1] * q[0])});
            }
            {
                int t = NewTemp();
                Inst in;
                in.op = OP_CRS;
                in.dst = t;
                in.mask = 7;
                in.ns = 2;
                in.s[0] = Gather(x.c);
                in.s[1] = Gather(y.c);
                m_ir.code.push_back(in);
                return MakeValue(x.t, RegComps(t, 3));
            }
            // x.yzx * y.zxy - x.zxy * y.yzx
            std::vector<Comp> a1{x.c[1], x.c[2], x.c[0]}, b1{y.c[2], y.c[0], y.c[1]};
            std::vector<Comp> a2{x.c[2], x.c[0], x.c[1]}, b2{y.c[1], y.c[2], y.c[0]};
            std::vector<Comp> m = Vec(OP_MUL, a1, b1);
            return MakeValue(x.t, Vec(OP_MAD, Neg(a2), b2, m));
        }
        if (n == "normalize")
        {
            Args(e, a, 1);
            Value v = FloatOf(a[0]);
            if (v.t.matrix)
                m_diag.Error(e->loc, "normalize needs a vector");
            // nrm works on three components. Other lengths, and literals, take the route over the
            // reciprocal root of the dot product, where literals fold.
            if (v.c.size() == 3 && !AllLit(v.c))
            {
                int t = NewTemp();
                Inst in;
                in.op = OP_NRM;
                in.dst = t;
                in.mask = 7;
                in.ns = 1;
                in.s[0] = Gather(v.c);
                m_ir.code.push_back(in);
                return MakeValue(v.t, RegComps(t, 3));
            }
            Comp d = Dot(v.c, v.c);
            Comp r = Vec(OP_RSQ, {d})[0];
            return MakeValue(v.t, Vec(OP_MUL, v.c, std::vector<Comp>(v.c.size(), r)));
        }
        if (n == "length" || n == "distance")
        {
            Args(e, a, n == "length" ? 1 : 2);
            Value v = n == "length" ? FloatOf(a[0]) : Arith("-", FloatOf(a[0]), FloatOf(a[1]));
            if (v.t.matrix)
                m_diag.Error(e->loc, "'" + n + "' needs a vector");
            // For one component the length is its absolute value, which spares the square and
            // root.
            if (v.c.size() == 1)
                return MakeValue(MakeType(BT_Float), Vec(OP_ABS, v.c));
            return MakeValue(MakeType(BT_Float), Sqrt({Dot(v.c, v.c)}));
        }
        if (n == "saturate")
            return unary([&](const std::vector<Comp>& x) { return VecN(OP_MOV, x, {}, {}, true); });
        if (n == "abs") return unary([&](const std::vector<Comp>& x) { return VecN(OP_ABS, x); });
        if (n == "frac") return unary([&](const std::vector<Comp>& x) { return VecN(OP_FRC, x); });
        if (n == "floor") return unary([&](const std::vector<Comp>& x) { return VecN(OP_ADD, x, Neg(VecN(OP_FRC, x))); });
        // ceil(x) is x + frac(-x): for 1.25 the fraction of -1.25 is 0.75 and the sum 2. A whole
        // number has fraction 0 and stays as it is.
        if (n == "ceil") return unary([&](const std::vector<Comp>& x) { return VecN(OP_ADD, x, VecN(OP_FRC, Neg(x))); });
        if (n == "sqrt") return unary([&](const std::vector<Comp>& x) { return Sqrt(x); });
        if (n == "rsqrt") return unary([&](const std::vector<Comp>& x) { return VecN(OP_RSQ, x); });
        if (n == "rcp") return unary([&](const std::vector<Comp>& x) { return VecN(OP_RCP, x); });
        if (n == "exp2") return unary([&](const std::vector<Comp>& x) { return VecN(OP_EXP, x); });
        if (n == "log2") return unary([&](const std::vector<Comp>& x) { return VecN(OP_LOG, x); });
        // The exponential instruction has base 2, so x is scaled by 1 / ln 2 first; log and log10
        // below scale the base 2 logarithm by ln 2 and log10 2 in the same manner.
        if (n == "exp")
            return unary([&](const std::vector<Comp>& x) {
                return VecN(OP_EXP, VecN(OP_MUL, x, std::vector<Comp>(x.size(), Lit(1.442695041f))));
            });
        if (n == "log" || n == "log10")
        {
            float k = n == "log" ? 0.693147181f : 0.301029996f;
            return unary([&](const std::vector<Comp>& x) {
                return VecN(OP_MUL, VecN(OP_LOG, x), std::vector<Comp>(x.size(), Lit(k)));
            });
        }
        if (n == "sin") return unary([&](const std::vector<Comp>& x) { return SinCos(x, 0); });
        if (n == "cos") return unary([&](const std::vector<Comp>& x) { return SinCos(x, 1); });
        if (n == "radians")
            return unary([&](const std::vector<Comp>& x) { return VecN(OP_MUL, x, std::vector<Comp>(x.size(), Lit(0.0174532925f))); });
        if (n == "degrees")
            return unary([&](const std::vector<Comp>& x) { return VecN(OP_MUL, x, std::vector<Comp>(x.size(), Lit(57.29577951f))); });
        // The difference of x > 0 and x < 0: 1 for positive, -1 for negative and 0 - 0 = 0 for
        // zero.
        if (n == "sign")
            return unary([&](const std::vector<Comp>& x) {
                std::vector<Comp> z(x.size(), Lit(0));
                return VecN(OP_ADD, Compare(">", x, z, nullptr, nullptr), Neg(Compare("<", x, z, nullptr, nullptr)));
            });
        if (n == "min" || n == "max")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            return MakeValue(c[0].t, VecN(n == "min" ? OP_MIN : OP_MAX, c[0].c, c[1].c));
        }
        if (n == "clamp")
        {
            Args(e, a, 3);
            std::vector<Value> c = Common(a);
            // clamp to literal 0 and 1 is a saturating mov, one instruction instead of two.
            if (AllLitEq(c[1].c, 0) && AllLitEq(c[2].c, 1))
                return MakeValue(c[0].t, VecN(OP_MOV, c[0].c, {}, {}, true));
            return MakeValue(c[0].t, VecN(OP_MIN, VecN(OP_MAX, c[0].c, c[1].c), c[2].c));
        }
        if (n == "pow")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            if (AllLitEq(c[1].c, 1))
                return c[0];
            // Squaring by a multiply needs no logarithm or power per component, and the sign of
            // the base does not matter for the result.
            if (AllLitEq(c[1].c, 2))
                return MakeValue(c[0].t, VecN(OP_MUL, c[0].c, c[0].c));
            return MakeValue(c[0].t, VecN(OP_POW, c[0].c, c[1].c));
        }
        if (n == "fmod")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            return Arith("%", c[0], c[1]);
        }
        if (n == "lerp")
        {
            Args(e, a, 3);
            std::vector<Value> c = Common(a);
            // lrp computes a * b + (1 - a) * c, hence the order weight, end, start. The vertex
            // form start + weight * (end - start) gives the same value with an add and a mad.
            if (!m_vs)
                return MakeValue(c[0].t, VecN(OP_LRP, c[2].c, c[1].c, c[0].c));
            return MakeValue(c[0].t, VecN(OP_MAD, c[2].c, VecN(OP_ADD, c[1].c, Neg(c[0].c)), c[0].c));
        }
        if (n == "mad")
        {
            Args(e, a, 3);
            std::vector<Value> c = Common(a);
            return MakeValue(c[0].t, VecN(OP_MAD, c[0].c, c[1].c, c[2].c));
        }
        if (n == "step")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            std::vector<Comp> r;
            for (size_t i = 0; i < c[0].c.size(); i += 4)
            {
                size_t k = std::min(c[0].c.size(), i + 4);
                std::vector<Comp> x(c[1].c.begin() + i, c[1].c.begin() + k), y(c[0].c.begin() + i, c[0].c.begin() + k);
                // step(edge, x) is 1 where x >= edge, so the second argument is on the left side
                // of the comparison. Groups of four let it work on matrices.
                std::vector<Comp> s = Compare(">=", x, y, nullptr, nullptr);
                r.insert(r.end(), s.begin(), s.end());
            }
            return MakeValue(c[0].t, r);
        }
        if (n == "smoothstep")
        {
            Args(e, a, 3);
            std::vector<Value> c = Common(a);
            // t is (x - low) / (high - low), clamped to 0..1, and the result is t * t * (3 - 2t).
            // Halfway, t = 0.5 gives 0.25 * 2 = 0.5.
            std::vector<Comp> t = VecN(OP_MUL, VecN(OP_ADD, c[2].c, Neg(c[0].c)),
                                       VecN(OP_RCP, VecN(OP_ADD, c[1].c, Neg(c[0].c))));
            t = VecN(OP_MOV, t, {}, {}, true);
            std::vector<Comp> k = VecN(OP_MAD, std::vector<Comp>(t.size(), Lit(-2)), t, std::vector<Comp>(t.size(), Lit(3)));
            return MakeValue(c[0].t, VecN(OP_MUL, VecN(OP_MUL, t, t), k));
        }
        if (n == "reflect")
        {
            Args(e, a, 2);
            std::vector<Value> c = Common(a);
            // Computes i - 2 * dot(n, i) * n. The doubled dot is negated through the source
            // modifier, so one mad finishes it.
            Comp d = Dot(c[1].c, c[0].c);
            Comp d2 = Vec(OP_ADD, {d}, {d})[0];
            return MakeValue(c[0].t, Vec(OP_MAD, Neg(std::vector<Comp>(c[1].c.size(), d2)), c[1].c, c[0].c));
        }
        if (n == "any" || n == "all")
        {
            Args(e, a, 1);
            // Bools are already 0 or 1; numbers are first compared with 0, as the product and
            // maximum below need clean 0/1 inputs.
            std::vector<Comp> b = a[0].t.base == BT_Bool ? a[0].c : NotZero(a[0].c);
            Comp r = b[0];
            for (size_t i = 1; i < b.size(); ++i)
                r = Vec(n == "any" ? OP_MAX : OP_MUL, {r}, {b[i]})[0];
            return MakeValue(MakeType(BT_Bool), {r});
        }
        if (n == "transpose")
        {
            Args(e, a, 1);
            const Type& t = a[0].t;
            if (!t.matrix)
                m_diag.Error(e->loc, "transpose needs a matrix");
            // Reads the source column by column, which is row order for the swapped shape. No
            // instruction is emitted, since just the component list changes.
            std::vector<Comp> c;
            for (int j = 0; j < t.cols; ++j)
                for (int i = 0; i < t.rows; ++i)
                    c.push_back(a[0].c[i * t.cols + j]);
            return MakeValue(MakeType(t.base, t.rows, t.cols, true), c);
        }
        if (n == "clip")
        {
            Args(e, a, 1);
            std::vector<Comp> x = FloatOf(a[0]).c;
            // One texkill tests up to four components, so a matrix is tested in groups.
            for (size_t i = 0; i < x.size(); i += 4)
                Kill(std::vector<Comp>(x.begin() + i, x.begin() + std::min(x.size(), i + 4)));
            return MakeValue(MakeType(BT_Void), {});
        }
        if (n == "ddx" || n == "ddy")
        {
            if (m_ir.profile != PR_PS3)
                m_diag.Error(e->loc, "'" + n + "' needs ps_3_0");
            return unary([&](const std::vector<Comp>& x) { return VecN(n == "ddx" ? OP_DSX : OP_DSY, x); });
        }
        if (n == "D3DCOLORtoUBYTE4")
        {
            Args(e, a, 1);
            Value v = Convert(FloatOf(a[0]), MakeType(BT_Float, 4));
            // Swaps the first and third component and scales to the byte range. The factor lies
            // just above 255, so an input of 1 gives 255.001953 and truncates to 255.
            std::vector<Comp> s{v.c[2], v.c[1], v.c[0], v.c[3]};
            std::vector<Comp> r = Vec(OP_MUL, s, std::vector<Comp>(4, Lit(255.001953f)));
            return MakeValue(MakeType(BT_Int, 4), Truncate(r));
        }
        // One row per texture function: the name, the sampler type it needs, the number of
        // coordinates, the control value placed in the instruction and the operation. The proj
        // forms pass 1 and the bias forms 2 with the same operation as a plain read.
        struct TexForm
        {
            const char* name;
            BaseType type;
            int coords;
            uint32_t ctrl;
            uint16_t op;
        };
        static const TexForm forms[] = {
            {"tex1D", BT_Sampler1D, 1, 0, OP_TEX},          {"tex2D", BT_Sampler2D, 2, 0, OP_TEX},
            {"tex3D", BT_Sampler3D, 3, 0, OP_TEX},          {"texCUBE", BT_SamplerCube, 3, 0, OP_TEX},
            {"tex1Dproj", BT_Sampler1D, 4, 1, OP_TEX},      {"tex2Dproj", BT_Sampler2D, 4, 1, OP_TEX},
            {"tex3Dproj", BT_Sampler3D, 4, 1, OP_TEX},      {"texCUBEproj", BT_SamplerCube, 4, 1, OP_TEX},
            {"tex1Dbias", BT_Sampler1D, 4, 2, OP_TEX},      {"tex2Dbias", BT_Sampler2D, 4, 2, OP_TEX},
            {"tex3Dbias", BT_Sampler3D, 4, 2, OP_TEX},      {"texCUBEbias", BT_SamplerCube, 4, 2, OP_TEX},
            {"tex1Dlod", BT_Sampler1D, 4, 0, OP_TEXLDL},    {"tex2Dlod", BT_Sampler2D, 4, 0, OP_TEXLDL},
            {"tex3Dlod", BT_Sampler3D, 4, 0, OP_TEXLDL},    {"texCUBElod", BT_SamplerCube, 4, 0, OP_TEXLDL}};
        for (const TexForm& f : forms)
            if (n == f.name)
                return Tex(e, a, f.type, f.coords, f.ctrl, f.op);
        m_diag.Error(e->loc, "unknown function '" + n + "'");
    }

    const Program& m_prog;
    const Diagnostics& m_diag;
    IrProgram m_ir;
    bool m_vs = false, m_sm3 = false;
    // Position of the construct being evaluated, for errors raised in helpers that have no
    // expression at hand.
    Loc m_loc;
    int m_depth = 0;
    // Set only while a loop's condition or step is evaluated; Inactive then reports 0.
    bool m_loopControl = false;
    bool m_checkOnly = false;
    // Results by CseKey, shared by Vec and Dot. Reuse is valid at any later point because the
    // program has no jumps: an instruction emitted earlier has always run, and its result is not
    // overwritten.
    std::map<std::string, std::vector<Comp>> m_cse;
    // Separate from m_cse since its keys hold a fill flag where the others hold an operation code,
    // and the two could coincide.
    std::map<std::string, Src> m_gathers;
    // All live variables, used as a stack: scopes and calls cut it back to the size they found.
    // Indexes below that size keep their meaning.
    std::vector<Var> m_vars;
    std::vector<std::map<std::string, int>> m_scopes;
    std::vector<Frame> m_frames;
    // Functions being expanded, innermost last; used to detect recursion and to find the return
    // type for a return statement.
    std::vector<const Function*> m_callStack;
    // Register conditions of the enclosing "if" statements as 0/1 values, already inverted for
    // else branches. Literal conditions are not recorded.
    std::vector<Comp> m_branch;
    std::map<std::pair<int, int>, int> m_uniformRegs;
    // From variable index to uniform number. Uniforms are added at global level, below the part of
    // m_vars that calls cut off, so these indexes are not reused.
    std::map<int, int> m_uniformOfVar;
    std::map<int, int> m_samplerRegs;
    std::vector<int> m_defRegs;
    // Register ids by semantic name followed by its index, such as "TEXCOORD0".
    std::map<std::string, int> m_inputs, m_outputs;
    std::map<std::string, Value> m_linked;
    int m_numInputs = 0, m_numOutputs = 0;
};
} // namespace

// Evaluates the whole shader in both modes, so type and usage errors are reported even when only
// checking. In check-only mode the result is empty and the assembler does not run; the generator
// owns the program, so it must outlive the call to Assemble.
std::vector<uint32_t> Generate(const Program& prog, const std::string& entry, const std::vector<const Function*>* fragments,
                               Profile profile, const Diagnostics& diag, bool checkOnly)
{
    Generator g(prog, profile, diag, checkOnly);
    IrProgram& ir = g.Run(entry, fragments);
    if (checkOnly)
        return {};
    return Assemble(ir, diag);
}
} // namespace hlsl
