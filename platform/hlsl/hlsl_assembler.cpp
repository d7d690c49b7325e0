// Back end: dead-code removal, folding of moves into their producers,
// read-port legalisation, address-register loads, register allocation of
// constants, samplers and temporaries, and the D3D9 token stream with its
// "CTAB" constant-table comment.
#include "hlsl_ir.h"

#include <algorithm>
#include <cstring>

namespace hlsl
{
namespace
{
// In these ops, result component i is treated as depending only on component i of each swizzled
// source. ReadMask uses this to narrow liveness and FoldOne uses it to reorder swizzles. An op
// that mixes components, such as a dot product, must stay out of the list, or writes it still
// needs would be removed as dead.
bool Elementwise(uint16_t op)
{
    switch (op)
    {
    case OP_MOV: case OP_ADD: case OP_MUL: case OP_MAD: case OP_MIN: case OP_MAX: case OP_SLT: case OP_SGE:
    case OP_CMP: case OP_LRP: case OP_FRC: case OP_ABS: case OP_DSX: case OP_DSY: case OP_RCP: case OP_RSQ:
    case OP_EXP: case OP_LOG: case OP_POW:
        return true;
    }
    return false;
}

// Components of source k that instruction reads.
uint8_t ReadMask(const Inst& in, int k)
{
    uint8_t m = 0;
    const Src& s = in.s[k];
    // All four components are reported here whatever the swizzle says. Reporting too many merely
    // keeps an extra instruction alive; reporting too few would let RemoveDead delete a needed
    // write.
    if (in.op == OP_TEXKILL || (in.op == OP_TEX && k == 0) || in.op == OP_TEXLDL)
        return 0xF;
    if (Elementwise(in.op))
    {
        // Only selectors at written positions count. With mask 2 (y) and swizzle .xzww, position 1
        // selects component 2, so the result is 4 (z).
        for (int i = 0; i < 4; ++i)
            if (in.mask & (1 << i))
                m |= 1 << s.swz[i];
        return m;
    }
    // The remaining ops read a fixed number of leading selectors, whatever the write mask is:
    // three for dp3, crs and nrm, two for the first operands of dp2add and one for its addend.
    // Anything not named falls back to four.
    int n = in.op == OP_DP3 || in.op == OP_CRS || in.op == OP_NRM ? 3 : in.op == OP_DP2ADD ? (k == 2 ? 1 : 2)
                                                                   : in.op == OP_SINCOS ? (k == 0 ? 1 : 4) : 4;
    for (int i = 0; i < n; ++i)
        m |= 1 << s.swz[i];
    return m;
}

// Ops whose destination must not share a register with a source. AllocateTemps keeps sources that
// end at such an instruction occupied until the next one, so the result gets a different register.
bool NoOverlap(uint16_t op)
{
    return op == OP_CRS || op == OP_NRM || op == OP_SINCOS || op == OP_LRP || op == OP_POW || op == OP_TEX ||
           op == OP_TEXLDL;
}

// Rewrites the IrProgram in place, pass by pass, then encodes it. The passes share m_ir, and
// virtual register numbers stay valid throughout: instructions are replaced and registers
// appended, but registers are never renumbered. Physical numbers exist only after the two
// allocation passes, in UniformSym::reg, DefConst::reg and m_phys.
class Assembler
{
  public:
    Assembler(IrProgram& ir, const Diagnostics& diag) : m_ir(ir), m_diag(diag)
    {
        m_vs = ir.profile == PR_VS2 || ir.profile == PR_VS3;
        m_sm3 = ir.profile == PR_VS3 || ir.profile == PR_PS3;
    }

    std::vector<uint32_t> Run()
    {
        // The order matters. Folding counts uses, so dead readers go first. LegalizePorts adds
        // temporaries and moves, so it runs before address loads and register allocation. Limits
        // are checked last so that the inserted instructions are counted.
        RemoveDead();
        FoldMoves();
        RemoveDead();
        LegalizePorts();
        InsertAddressLoads();
        AllocateConstants();
        AllocateTemps();
        CheckLimits();
        return Write();
    }

  private:
    RegFile File(int reg) const { return m_ir.regs[reg].file; }

    // Walks the code backwards with a mask of live components per register, treating it as
    // straight-line code. An instruction is kept or dropped whole; its write mask is not narrowed.
    void RemoveDead()
    {
        std::vector<uint8_t> live(m_ir.regs.size(), 0);
        std::vector<Inst> kept;
        for (size_t i = m_ir.code.size(); i-- > 0;)
        {
            const Inst& in = m_ir.code[i];
            bool keep = in.op == OP_TEXKILL || (in.dst >= 0 && File(in.dst) == RF_Output) ||
                        (in.dst >= 0 && (live[in.dst] & in.mask));
            if (!keep)
                continue;
            // Written components are cleared before the sources are marked. For "add t, t, c" this
            // order leaves t live above the instruction, so the earlier write it reads survives.
            if (in.dst >= 0 && File(in.dst) == RF_Temp)
                live[in.dst] &= ~in.mask;
            for (int k = 0; k < in.ns; ++k)
            {
                const Src& s = in.s[k];
                if (s.reg < 0)
                    continue;
                live[s.reg] |= ReadMask(in, k);
                // The register that supplies a relative index is read too, though it appears in no
                // source slot at this stage. Without this its computation would be removed.
                if (s.rel >= 0)
                    live[m_ir.rel[s.rel].reg] |= 1 << m_ir.rel[s.rel].c;
            }
            kept.push_back(in);
        }
        std::reverse(kept.begin(), kept.end());
        m_ir.code.swap(kept);
    }

    // Counts operands, not instructions: "mul d, t, t" gives t two uses. An index register counts
    // as a use as well, which stops FoldOne from folding away a value that still addresses
    // constants.
    void CountUses(std::vector<int>& uses, std::vector<int>& defs) const
    {
        uses.assign(m_ir.regs.size(), 0);
        defs.assign(m_ir.regs.size(), 0);
        for (const Inst& in : m_ir.code)
        {
            if (in.dst >= 0)
                ++defs[in.dst];
            for (int k = 0; k < in.ns; ++k)
            {
                if (in.s[k].reg >= 0)
                    ++uses[in.s[k].reg];
                if (in.s[k].rel >= 0)
                    ++uses[m_ir.rel[in.s[k].rel].reg];
            }
        }
    }

    // "op t, ...; mov d, t" becomes "op d, ..." when t has no other use;
    // several producers writing disjoint parts of t are all redirected.
    void FoldMoves()
    {
        // The counts are taken once and not updated. When one producer replaces a move, defsOf of
        // the target still matches its count. When two replace it, the list grows past the count,
        // and a later move from that register is simply left alone.
        std::vector<int> uses, defs;
        CountUses(uses, defs);
        std::vector<std::vector<int>> defsOf(m_ir.regs.size());
        std::vector<bool> removed(m_ir.code.size(), false);
        for (size_t i = 0; i < m_ir.code.size(); ++i)
        {
            Inst& mv = m_ir.code[i];
            // A negated or relatively addressed source needs the move itself, so only plain copies
            // are tried. defsOf holds just the writes met so far, excluding folded moves.
            if (mv.op == OP_MOV && !mv.s[0].neg && mv.s[0].rel < 0 && mv.s[0].reg >= 0 && FoldOne(mv, defsOf, uses, defs))
                removed[i] = true;
            else if (mv.dst >= 0)
                defsOf[mv.dst].push_back(static_cast<int>(i));
        }
        std::vector<Inst> kept;
        for (size_t i = 0; i < m_ir.code.size(); ++i)
            if (!removed[i])
                kept.push_back(m_ir.code[i]);
        m_ir.code.swap(kept);
    }

    bool FoldOne(Inst& mv, std::vector<std::vector<int>>& defsOf, const std::vector<int>& uses,
                 const std::vector<int>& defs)
    {
        // The temporary must have this move as its single reader, and all its writes must already
        // have been passed. A write further down would otherwise be left writing the old register.
        int t = mv.s[0].reg;
        if (File(t) != RF_Temp || uses[t] != 1 || defsOf[t].empty() ||
            static_cast<int>(defsOf[t].size()) != defs[t])
            return false;
        bool output = File(mv.dst) == RF_Output;
        if (output && !m_sm3 && !m_vs)
            return false;  // ps_2_0 writes its outputs with mov
        if (!output && File(mv.dst) != RF_Temp)
            return false;
        if (mv.sat && m_ir.profile == PR_VS2)
            return false;
        // Only selectors of written components matter: "mov d.xy, t.xyyy" is still an identity
        // move.
        bool identity = true;
        for (int k = 0; k < 4; ++k)
            if ((mv.mask & (1 << k)) && mv.s[0].swz[k] != k)
                identity = false;
        uint8_t all = 0;
        for (int d : defsOf[t])
        {
            const Inst& in = m_ir.code[d];
            // Producers must write disjoint components, so that their combined mask describes t
            // exactly. Texture, sincos and address ops keep their own destination.
            if ((all & in.mask) || in.op == OP_TEX || in.op == OP_TEXLDL || in.op == OP_SINCOS || in.op == OP_MOVA)
                return false;
            all |= in.mask;
        }
        int first = defsOf[t][0];
        // The position comes from pointer arithmetic, so mv has to be the element inside m_ir.code
        // and not a copy.
        int at = static_cast<int>(&mv - &m_ir.code[0]);
        // nothing between the producer and the move may touch the target
        for (int i = first + 1; i < at; ++i)
        {
            const Inst& in = m_ir.code[i];
            if (in.dst == mv.dst && (in.mask & mv.mask))
                return false;
            for (int k = 0; k < in.ns; ++k)
                if (in.s[k].reg == mv.dst)
                    return false;
        }
        // Example: "add t.xy, a, b", "mul t.zw, c, e" and "mov d, t" give all == 0xF, equal to the
        // move's mask, so both producers write d directly. Saturation on the move is passed on to
        // each of them.
        if (identity && all == mv.mask)
        {
            for (int d : defsOf[t])
            {
                m_ir.code[d].dst = mv.dst;
                m_ir.code[d].sat = m_ir.code[d].sat || mv.sat;
                defsOf[mv.dst].push_back(d);
            }
            return true;
        }
        // one producer whose components move to other places
        if (defsOf[t].size() != 1)
            return false;
        Inst& d = m_ir.code[first];
        int count = 0;
        uint8_t read = 0;
        for (int j = 0; j < 4; ++j)
            if (mv.mask & (1 << j))
            {
                ++count;
                read |= 1 << mv.s[0].swz[j];
            }
        int dcount = 0;
        for (int j = 0; j < 4; ++j)
            dcount += (d.mask >> j) & 1;
        // Every produced component must be read, and exactly once. "mov d.y, t.x" after a write of
        // t.x qualifies; "mov d.xy, t.xx" does not, because two components would come from one.
        if (read != d.mask || count != dcount)
            return false;
        if (d.op == OP_DP3 || d.op == OP_DP4 || d.op == OP_DP2ADD)
        {
            // A dot product gives a single value, so moving it to another component only changes
            // the mask. Its swizzles choose the inputs of the sum and must stay as they are.
            if (count != 1)
                return false;
        }
        else if (Elementwise(d.op))
        {
            for (int k = 0; k < d.ns; ++k)
            {
                uint8_t old[4];
                // The old selectors are saved first, since the loop overwrites them while still
                // reading from them.
                std::memcpy(old, d.s[k].swz, 4);
                int firstPos = -1;
                for (int j = 0; j < 4; ++j)
                    if (mv.mask & (1 << j))
                    {
                        // Each selector follows its result component. For "add t.xy, a, b" and
                        // "mov d.zw, t.xxxy", positions 2 and 3 take old selectors 0 and 1,
                        // turning a.xyzw into a.xxxy once the unwritten positions are filled.
                        d.s[k].swz[j] = old[mv.s[0].swz[j]];
                        if (firstPos < 0)
                            firstPos = j;
                    }
                // Unwritten positions repeat the first written selector. A one-component op thus
                // ends with a replicated swizzle, the form that scalar ops such as rcp and rsq
                // take.
                for (int j = 0; j < 4; ++j)
                    if (!(mv.mask & (1 << j)))
                        d.s[k].swz[j] = d.s[k].swz[firstPos];
            }
        }
        else
            return false;
        d.mask = mv.mask;
        d.dst = mv.dst;
        d.sat = d.sat || mv.sat;
        defsOf[mv.dst].push_back(first);
        return true;
    }

    // Returns the index into the limits of LegalizePorts: 0 for constants, 1 for inputs, 2 for
    // pixel shader texture coordinates, and -1 for files without a limit here, such as
    // temporaries.
    int PortKind(const Src& s) const
    {
        RegFile f = File(s.reg);
        if (f == RF_Uniform || f == RF_Def)
            return 0;
        if (f == RF_Input)
            return m_ir.regs[s.reg].d3dType == DR_Texture && !m_vs ? 2 : 1;
        return -1;
    }

    // Limits how many different registers of each kind one instruction reads, copying the excess
    // into new temporaries. In a vertex profile "mad d, c0, c1, c2" keeps c0 and gets two moves in
    // front, for c1 and c2.
    void LegalizePorts()
    {
        int limits[3];
        if (m_vs)
            limits[0] = 1, limits[1] = 1, limits[2] = 1;
        else if (m_ir.profile == PR_PS2)
            limits[0] = 2, limits[1] = 2, limits[2] = 1;
        else
            limits[0] = 2, limits[1] = 2, limits[2] = 2;
        std::vector<Inst> out;
        for (Inst in : m_ir.code)
        {
            std::vector<std::pair<int, int>> seen[3];  // (reg, rel)
            for (int k = 0; k < in.ns; ++k)
            {
                Src& s = in.s[k];
                if (s.reg < 0 || File(s.reg) == RF_Sampler)
                    continue;
                int p = PortKind(s);
                if (p < 0)
                    continue;
                // Repeated reads of one register share a port, so "mul d, c0.x, c0.y" counts once.
                // The relative index is part of the key because the same base with another index
                // is another register.
                auto key = std::make_pair(s.reg, s.rel);
                if (std::find(seen[p].begin(), seen[p].end(), key) != seen[p].end())
                    continue;
                if (static_cast<int>(seen[p].size()) < limits[p])
                {
                    seen[p].push_back(key);
                    continue;
                }
                IrReg r;
                // This grows m_ir.regs, so tables sized by register count must be built after this
                // pass, as the allocators do.
                m_ir.regs.push_back(r);
                int t = static_cast<int>(m_ir.regs.size()) - 1;
                Inst mv;
                mv.op = OP_MOV;
                mv.dst = t;
                mv.ns = 1;
                mv.s[0].reg = s.reg;
                mv.s[0].rel = s.rel;
                out.push_back(mv);
                // the other sources reading the same register use the copy too
                for (int j = k + 1; j < in.ns; ++j)
                    if (in.s[j].reg == s.reg && in.s[j].rel == s.rel)
                    {
                        in.s[j].reg = t;
                        in.s[j].rel = -1;
                    }
                // Only the register and index are replaced. The operand keeps its own swizzle and
                // negation, which now apply to the copy.
                s.reg = t;
                s.rel = -1;
            }
            out.push_back(in);
        }
        m_ir.code.swap(out);
    }

    // Turns relative indices into explicit loads of a0.x ahead of the instruction that needs them.
    // Vertex profiles allow one constant (register, index) pair per instruction after
    // LegalizePorts, so two constant operands cannot ask for different a0 values at once.
    void InsertAddressLoads()
    {
        std::vector<Inst> out;
        int current = -1;
        for (Inst in : m_ir.code)
        {
            for (int k = 0; k < in.ns; ++k)
            {
                int rel = in.s[k].rel;
                if (rel < 0)
                    continue;
                // Compares the index components themselves and not their positions in m_ir.rel, so
                // equal entries share one load.
                if (current < 0 || !(m_ir.rel[current] == m_ir.rel[rel]))
                {
                    const Comp& c = m_ir.rel[rel];
                    Inst mv;
                    mv.op = OP_MOVA;
                    // -2 stands for the address register. It is negative, so the passes that test
                    // dst >= 0 skip it, and DstToken maps it to a0.
                    mv.dst = -2;
                    mv.mask = 1;
                    mv.ns = 1;
                    mv.s[0].reg = c.reg;
                    mv.s[0].neg = c.neg;
                    for (int i = 0; i < 4; ++i)
                        mv.s[0].swz[i] = c.c;
                    out.push_back(mv);
                    current = rel;
                }
            }
            out.push_back(in);
        }
        m_ir.code.swap(out);
    }

    void AllocateConstants()
    {
        std::vector<bool> regUsed(m_ir.regs.size(), false);
        // Looking at source operands is enough, since InsertAddressLoads has already made each
        // index register the source of a mova.
        for (const Inst& in : m_ir.code)
            for (int k = 0; k < in.ns; ++k)
                if (in.s[k].reg >= 0)
                    regUsed[in.s[k].reg] = true;
        // One register in use marks its whole uniform, so an array or matrix is placed as one
        // contiguous block, which relative addressing depends on.
        for (size_t r = 0; r < m_ir.regs.size(); ++r)
            if (regUsed[r] && (File(static_cast<int>(r)) == RF_Uniform || File(static_cast<int>(r)) == RF_Sampler))
                m_ir.uniforms[m_ir.regs[r].uniform].used = true;
        int maxConst = m_ir.profile == PR_PS2 ? 32 : m_ir.profile == PR_PS3 ? 224 : 256;
        int maxSampler = m_ir.profile == PR_VS3 ? 4 : 16;
        std::vector<int> constOwner(maxConst, -1), samplerOwner(maxSampler, -1);
        auto place = [&](UniformSym& u, int at, std::vector<int>& owner, int sym) {
            for (int i = 0; i < u.regCount; ++i)
                owner[at + i] = sym;
            u.reg = at;
        };
        // The whole range must lie inside the register file and be free. An explicit position that
        // overlaps an earlier uniform fails here as well.
        auto fits = [&](const UniformSym& u, int at, const std::vector<int>& owner) {
            if (at < 0 || at + u.regCount > static_cast<int>(owner.size()))
                return false;
            for (int i = 0; i < u.regCount; ++i)
                if (owner[at + i] != -1)
                    return false;
            return true;
        };
        // Pass 0 places uniforms with an explicit register, pass 1 fits the others around them,
        // lowest position first. With one uniform fixed at c0, an automatic one of four registers
        // lands on c1 to c4.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t s = 0; s < m_ir.uniforms.size(); ++s)
            {
                UniformSym& u = m_ir.uniforms[s];
                if (!u.used || (pass == 0) != (u.explicitReg >= 0))
                    continue;
                std::vector<int>& owner = u.sampler ? samplerOwner : constOwner;
                if (pass == 0)
                {
                    if (!fits(u, u.explicitReg, owner))
                        m_diag.Error(Loc{}, "'" + u.name + "' cannot be placed at register " +
                                                std::to_string(u.explicitReg));
                    place(u, u.explicitReg, owner, static_cast<int>(s));
                    continue;
                }
                int at = 0;
                while (at < static_cast<int>(owner.size()) && !fits(u, at, owner))
                    ++at;
                if (at >= static_cast<int>(owner.size()))
                    m_diag.Error(Loc{}, std::string("the shader needs more ") + (u.sampler ? "samplers" : "constant registers") +
                                            " than the profile has (placing '" + u.name + "')");
                place(u, at, owner, static_cast<int>(s));
            }
        // Literal constants take single registers left over by the uniforms. All of them are
        // placed, used or not, since Write emits a def for each.
        for (DefConst& d : m_ir.defs)
        {
            int at = 0;
            while (at < maxConst && constOwner[at] != -1)
                ++at;
            if (at >= maxConst)
                m_diag.Error(Loc{}, "the shader needs more constant registers than the profile has");
            // -2 marks the register as taken without matching a uniform index or the -1 of a free
            // one.
            constOwner[at] = -2;
            d.reg = at;
        }
    }

    // Linear scan: a temporary holds one physical register from its first write to its last use,
    // even when it is written in parts. m_phys maps virtual to physical numbers and stays -1 for
    // anything not allocated.
    void AllocateTemps()
    {
        size_t n = m_ir.regs.size();
        std::vector<int> first(n, -1), last(n, -1);
        for (size_t i = 0; i < m_ir.code.size(); ++i)
        {
            const Inst& in = m_ir.code[i];
            auto touch = [&](int r, bool write) {
                if (r < 0 || File(r) != RF_Temp)
                    return;
                if (first[r] < 0)
                    first[r] = static_cast<int>(i);
                if (!write || last[r] < static_cast<int>(i))
                    last[r] = std::max(last[r], static_cast<int>(i));
            };
            for (int k = 0; k < in.ns; ++k)
            {
                touch(in.s[k].reg, false);
                if (in.s[k].rel >= 0)
                    touch(m_ir.rel[in.s[k].rel].reg, false);
            }
            // The write extends the range too, so a temporary keeps its register at least through
            // its last partial write.
            touch(in.dst, true);
        }
        int maxTemps = m_sm3 ? 32 : 12;
        m_phys.assign(n, -1);
        std::vector<int> owner(maxTemps, -1);
        for (size_t i = 0; i < m_ir.code.size(); ++i)
        {
            const Inst& in = m_ir.code[i];
            bool overlap = !NoOverlap(in.op);
            // A source that ends here frees its register before the destination is chosen, so "add
            // t1, t0, c0" can become "add r0, r0, c0". The destination itself is excluded, because
            // a final partial write must land in the register that holds its other components.
            for (int p = 0; p < maxTemps; ++p)
                if (owner[p] >= 0 && (last[owner[p]] < static_cast<int>(i) ||
                                      (overlap && last[owner[p]] == static_cast<int>(i) && owner[p] != in.dst)))
                    owner[p] = -1;
            if (in.dst >= 0 && File(in.dst) == RF_Temp && m_phys[in.dst] < 0)
            {
                int p = 0;
                while (p < maxTemps && owner[p] >= 0)
                    ++p;
                if (p >= maxTemps)
                    m_diag.Error(Loc{}, "the shader needs more than the " + std::to_string(maxTemps) +
                                            " temporary registers of the profile");
                owner[p] = in.dst;
                m_phys[in.dst] = p;
                m_maxTemp = std::max(m_maxTemp, p + 1);
            }
        }
    }

    // Counts entries of the instruction list, including moves and address loads added by earlier
    // passes. texkill counts as a texture instruction; dcl and def are not in the list and do not
    // count.
    void CheckLimits() const
    {
        int arith = 0, tex = 0;
        for (const Inst& in : m_ir.code)
            (in.op == OP_TEX || in.op == OP_TEXKILL || in.op == OP_TEXLDL ? tex : arith)++;
        if (m_ir.profile == PR_PS2 && (arith > 64 || tex > 32))
            m_diag.Error(Loc{}, "the shader needs " + std::to_string(arith) + " arithmetic and " +
                                    std::to_string(tex) + " texture instructions; ps_2_0 allows 64 and 32");
        if (m_ir.profile == PR_VS2 && arith > 256)
            m_diag.Error(Loc{}, "the shader needs " + std::to_string(arith) + " instructions; vs_2_0 allows 256");
        if (m_sm3 && arith + tex > 512)
            m_diag.Error(Loc{}, "the shader needs " + std::to_string(arith + tex) + " instructions; the profile allows 512");
    }

    // ------------------------------------------------------------ tokens

    static uint32_t RegBits(int type, int index)
    {
        // The register type is split: its low three bits go to bits 28-30 and the next two to bits
        // 11-12. Type 10 with index 0 gives 0xA0000800. Bit 31 marks a parameter token.
        return 0x80000000u | (static_cast<uint32_t>(index) & 0x7FF) | ((static_cast<uint32_t>(type) & 7) << 28) |
               ((static_cast<uint32_t>(type) & 0x18) << 8);
    }

    void Physical(int reg, int& type, int& index) const
    {
        const IrReg& r = m_ir.regs[reg];
        type = DR_Temp;
        index = 0;
        switch (r.file)
        {
        case RF_Temp: type = DR_Temp; index = m_phys[reg]; break;
        case RF_Input:
        case RF_Output: type = r.d3dType; index = r.d3dIndex; break;
        // Each register of a larger uniform has its own offset from the uniform's first register.
        // With relative addressing this is the base that a0.x is added to.
        case RF_Uniform: type = DR_Const; index = m_ir.uniforms[r.uniform].reg + r.offset; break;
        case RF_Def: type = DR_Const; index = m_ir.defs[r.def].reg; break;
        case RF_Sampler: type = DR_Sampler; index = m_ir.uniforms[r.uniform].reg; break;
        }
    }

    uint32_t DstToken(int reg, uint8_t mask, bool sat) const
    {
        int type, index;
        if (reg == -2)
            type = DR_Addr, index = 0;
        else
            Physical(reg, type, index);
        return RegBits(type, index) | (static_cast<uint32_t>(mask) << 16) | (sat ? 1u << 20 : 0);
    }

    void SrcTokens(const Src& s, std::vector<uint32_t>& out) const
    {
        int type, index;
        Physical(s.reg, type, index);
        // Two bits per component, x lowest. The identity .xyzw is 0 + 4 + 32 + 192 = 0xE4, the
        // value forced for samplers below.
        uint32_t swz = s.swz[0] | (s.swz[1] << 2) | (s.swz[2] << 4) | (s.swz[3] << 6);
        if (File(s.reg) == RF_Sampler)
            swz = 0xE4;
        uint32_t t = RegBits(type, index) | (swz << 16) | (s.neg ? 1u << 24 : 0);
        if (s.rel >= 0)
            t |= 1u << 13;
        out.push_back(t);
        // Relative addressing takes a second token directly after the source. Its swizzle bits are
        // zero, which selects x throughout.
        if (s.rel >= 0)
            out.push_back(0x80000000u | (DR_Addr << 28));  // a0.x
    }

    void Emit(uint16_t op, uint32_t ctrl, const std::vector<uint32_t>& params, std::vector<uint32_t>& out) const
    {
        // The length in bits 24 and up counts parameter tokens without the opcode: 2 for a plain
        // mov, 3 when its source is relative.
        out.push_back(op | (ctrl << 16) | (static_cast<uint32_t>(params.size()) << 24));
        out.insert(out.end(), params.begin(), params.end());
    }

    // Needs all allocation finished. The sequence is version, constant table comment,
    // declarations, literal constants, code, end token, so registers are declared and defined
    // before code refers to them.
    std::vector<uint32_t> Write()
    {
        std::vector<uint32_t> out;
        uint32_t version = (m_vs ? 0xFFFE0000u : 0xFFFF0000u) | (m_sm3 ? 0x0300 : 0x0200);
        out.push_back(version);
        WriteConstantTable(version, out);
        // declarations
        for (size_t r = 0; r < m_ir.regs.size(); ++r)
        {
            const IrReg& reg = m_ir.regs[r];
            bool used = false;
            for (const Inst& in : m_ir.code)
            {
                used |= in.dst == static_cast<int>(r);
                for (int k = 0; k < in.ns; ++k)
                    used |= in.s[k].reg == static_cast<int>(r);
                if (used)
                    break;
            }
            if (!used)
                continue;
            uint32_t usage = 0x80000000u;
            if (reg.file == RF_Input)
            {
                if (reg.usage >= 0 && reg.d3dType != DR_Misc)
                    usage |= static_cast<uint32_t>(reg.usage) | (static_cast<uint32_t>(reg.usageIndex) << 16);
                uint8_t mask = m_vs ? 0xF : static_cast<uint8_t>(reg.dclMask);
                // The two miscellaneous inputs carry no semantic. Index 0 is the pixel position
                // with x and y, the other is the face sign in x.
                if (reg.d3dType == DR_Misc)
                    mask = reg.d3dIndex == 0 ? 3 : 1;
                Emit(OP_DCL, 0, {usage, RegBits(reg.d3dType, reg.d3dIndex) | (static_cast<uint32_t>(mask) << 16)}, out);
            }
            else if (reg.file == RF_Output && m_ir.profile == PR_VS3)
            {
                usage |= static_cast<uint32_t>(reg.usage) | (static_cast<uint32_t>(reg.usageIndex) << 16);
                Emit(OP_DCL, 0, {usage, RegBits(reg.d3dType, reg.d3dIndex) | (static_cast<uint32_t>(reg.dclMask) << 16)}, out);
            }
        }
        for (const UniformSym& u : m_ir.uniforms)
        {
            if (!u.used || !u.sampler)
                continue;
            // Texture type codes of the dcl token: 2 for 2D, 3 for cube, 4 for volume. Sampler
            // types not named here are declared as 2D.
            uint32_t tt = u.type.base == BT_SamplerCube ? 3 : u.type.base == BT_Sampler3D ? 4 : 2;
            Emit(OP_DCL, 0, {0x80000000u | (tt << 27), RegBits(DR_Sampler, u.reg) | (0xFu << 16)}, out);
        }
        for (const DefConst& d : m_ir.defs)
        {
            std::vector<uint32_t> p{RegBits(DR_Const, d.reg) | (0xFu << 16)};
            for (int i = 0; i < 4; ++i)
            {
                uint32_t bits;
                // The float bits are copied unchanged, as the token stream stores raw IEEE values.
                std::memcpy(&bits, &d.v[i], 4);
                p.push_back(bits);
            }
            Emit(OP_DEF, 0, p, out);
        }
        for (const Inst& in : m_ir.code)
        {
            std::vector<uint32_t> p;
            // texkill carries its register in the destination slot with a full mask and no swizzle
            // or negation, in line with ReadMask reporting all four components.
            if (in.op == OP_TEXKILL)
            {
                int type, index;
                Physical(in.s[0].reg, type, index);
                p.push_back(RegBits(type, index) | (0xFu << 16));
                Emit(in.op, 0, p, out);
                continue;
            }
            p.push_back(DstToken(in.dst, in.mask, in.sat));
            for (int k = 0; k < in.ns; ++k)
                SrcTokens(in.s[k], p);
            Emit(in.op, in.ctrl, p, out);
        }
        out.push_back(0x0000FFFF);
        return out;
    }

    // ------------------------------------------------------------ constant table

    struct Blob
    {
        std::vector<uint8_t> b;
        uint32_t Pos() const { return static_cast<uint32_t>(b.size()); }
        void U32(uint32_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
        void U16(uint16_t v) { b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2); }
        void Set32(uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
        void Set16(uint32_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
        uint32_t Str(const std::string& s)
        {
            uint32_t at = Pos();
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
            return at;
        }
        void Align()
        {
            while (b.size() % 4)
                b.push_back(0xAB);
        }
    };

    // Writes a type record; returns its offset.
    uint32_t WriteType(Blob& blob, const Type& t)
    {
        uint16_t cls, type;
        if (t.IsSampler())
        {
            // Class and type are the numeric values of D3DXPARAMETER_CLASS and D3DXPARAMETER_TYPE,
            // as ID3DXConstantTable reads them. Bases other than bool, int, samplers and structs
            // are recorded as float.
            cls = 4;
            type = t.base == BT_Sampler2D ? 12 : t.base == BT_Sampler3D ? 13 : t.base == BT_SamplerCube ? 14
                                                                         : t.base == BT_Sampler1D ? 11 : 10;
        }
        else if (t.base == BT_Struct)
            cls = 5, type = 0;
        else
        {
            cls = t.matrix ? (t.rowMajor ? 2 : 3) : t.vector ? 1 : 0;
            type = t.base == BT_Bool ? 1 : t.base == BT_Int ? 2 : 3;
        }
        std::vector<std::pair<uint32_t, uint32_t>> members;
        // Member names and nested types are written before the member list. They have variable
        // size, and the list must be one unbroken run of 8-byte name and type offsets.
        if (t.base == BT_Struct)
            for (const StructMember& m : t.sdef->members)
                members.emplace_back(blob.Str(m.name), 0);
        blob.Align();
        if (t.base == BT_Struct)
            for (size_t i = 0; i < members.size(); ++i)
                members[i].second = WriteType(blob, t.sdef->members[i].type);
        uint32_t memberInfo = 0;
        if (!members.empty())
        {
            memberInfo = blob.Pos();
            for (const auto& m : members)
            {
                blob.U32(m.first);
                blob.U32(m.second);
            }
        }
        uint32_t at = blob.Pos();
        blob.U16(cls);
        blob.U16(type);
        blob.U16(static_cast<uint16_t>(t.base == BT_Struct ? 1 : t.rows));
        blob.U16(static_cast<uint16_t>(t.base == BT_Struct ? t.ElemComps() : t.cols));
        blob.U16(static_cast<uint16_t>(t.array ? t.array : 1));
        blob.U16(static_cast<uint16_t>(members.size()));
        blob.U32(memberInfo);
        return at;
    }

    void WriteConstantTable(uint32_t version, std::vector<uint32_t>& out)
    {
        std::vector<const UniformSym*> used;
        for (const UniformSym& u : m_ir.uniforms)
            if (u.used)
                used.push_back(&u);
        // Registers come first and samplers after them, each group in ascending register order.
        std::sort(used.begin(), used.end(), [](const UniformSym* a, const UniformSym* b) {
            return a->sampler != b->sampler ? !a->sampler : a->reg < b->reg;
        });
        Blob blob;
        // header
        blob.U32(28);
        blob.U32(0);  // creator
        blob.U32(version);
        blob.U32(static_cast<uint32_t>(used.size()));
        blob.U32(28);  // constant infos
        blob.U32(0);   // flags
        blob.U32(0);   // target
        uint32_t infos = blob.Pos();
        // Reserves 20 bytes per constant so that the records stay contiguous from offset 28; names
        // and types follow. Record 2 starts at 28 + 2 * 20 = 68.
        for (size_t i = 0; i < used.size(); ++i)
            for (int k = 0; k < 5; ++k)
                blob.U32(0);
        for (size_t i = 0; i < used.size(); ++i)
        {
            const UniformSym& u = *used[i];
            uint32_t name = blob.Str(u.name);
            blob.Align();
            uint32_t type = WriteType(blob, u.type);
            uint32_t at = infos + static_cast<uint32_t>(i) * 20;
            blob.Set32(at, name);
            // Register set as in D3DXREGISTER_SET: 3 for samplers, 2 for float4. Bool and int
            // uniforms are listed as float4 too, since AllocateConstants places them in the same
            // file.
            blob.Set16(at + 4, u.sampler ? 3 : 2);
            blob.Set16(at + 6, static_cast<uint16_t>(u.reg));
            blob.Set16(at + 8, static_cast<uint16_t>(u.regCount));
            blob.Set16(at + 10, 0);
            blob.Set32(at + 12, type);
            blob.Set32(at + 16, 0);
        }
        // Indexed by the profile value, so the order must follow the PR_ constants.
        static const char* const targets[] = {"vs_2_0", "ps_2_0", "vs_3_0", "ps_3_0"};
        blob.Set32(20, blob.Str(targets[m_ir.profile]));
        blob.Set32(4, blob.Str("kyr hlsl compiler"));
        blob.Align();
        // The comment length counts the tag word plus the table. The Align before it makes the
        // size a multiple of four, so the copy loop below reads whole words only.
        uint32_t words = 1 + static_cast<uint32_t>(blob.b.size() / 4);
        out.push_back(OP_COMMENT | (words << 16));
        out.push_back(0x42415443);  // "CTAB"
        for (size_t i = 0; i < blob.b.size(); i += 4)
        {
            uint32_t w;
            std::memcpy(&w, &blob.b[i], 4);
            out.push_back(w);
        }
    }

    IrProgram& m_ir;
    const Diagnostics& m_diag;
    bool m_vs = false, m_sm3 = false;
    std::vector<int> m_phys;
    int m_maxTemp = 0;
};
} // namespace

// Changes ir: its code is rewritten, registers are added and the chosen register numbers are
// stored in its uniforms and literal constants.
std::vector<uint32_t> Assemble(IrProgram& ir, const Diagnostics& diag)
{
    Assembler a(ir, diag);
    return a.Run();
}
} // namespace hlsl
