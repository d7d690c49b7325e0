// Helpers of the effects tests: effect graphs built in memory, the text form
// through a scratch file, and a system with one free-standing game effect.
#pragma once

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_tables.h"
#include "core_system_datanode.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace effects_test
{
typedef CEffects_System::CEffects_LibraryEffect Effect;
typedef CEffects_System::CEffects_LibraryEmitter Emitter;
typedef CEffects_System::GameEffectNode GameEffect;
typedef CEffects_System::ParticleNode Particle;
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> GraphNode;

// The math tables, filled once per program (library start-up does it in
// the programs).
inline void InitTables()
{
    static bool bDone = false;
    if (!bDone)
        Math_InitLookupTables();
    bDone = true;
}

// Builds an effect graph: nodes by name, typed arguments, links by slot.
class CGraphBuilder
{
public:
    unsigned long Node(const wchar_t* lpName)
    {
        GraphNode* lpNode = kGraph.Add();
        *lpNode->GetName() = lpName;
        return kGraph.GetNumItems() - 1;
    }
    CGraphBuilder& Float(unsigned long n, const wchar_t* lpName, float f)
    {
        Arg(n, lpName)->SetFloat(f);
        return *this;
    }
    CGraphBuilder& Int(unsigned long n, const wchar_t* lpName, int d)
    {
        Arg(n, lpName)->SetInt(d);
        return *this;
    }
    CGraphBuilder& Bool(unsigned long n, const wchar_t* lpName)
    {
        Arg(n, lpName)->SetBool(1);
        return *this;
    }
    CGraphBuilder& Text(unsigned long n, const wchar_t* lpName, const wchar_t* lpText)
    {
        Arg(n, lpName)->SetString(lpText);
        return *this;
    }
    // Link slot dwSlot of node n points at node dwTarget (earlier slots are
    // made empty as needed).
    CGraphBuilder& Link(unsigned long n, unsigned long dwSlot, unsigned long dwTarget)
    {
        GraphNode* lpNode = kGraph.GetNode(n);
        while (lpNode->GetNumItems() <= dwSlot)
            lpNode->AddLink(0xFFFFFFFF, 0xFFFFFFFF, 0);
        lpNode->SetLink(dwSlot, dwTarget, 0);
        return *this;
    }
    // An "Effect" node with one "Emitter" at its slot 0; gives the emitter.
    unsigned long EffectWithEmitter()
    {
        unsigned long e = Node(L"Effect");
        unsigned long m = Node(L"Emitter");
        Link(e, 0, m);
        return m;
    }
    // A node of the given name hanging at the emitter's slot.
    unsigned long Attach(unsigned long dwEmitter, unsigned long dwSlot, const wchar_t* lpName)
    {
        unsigned long n = Node(lpName);
        Link(dwEmitter, dwSlot, n);
        return n;
    }

    Graph kGraph;

private:
    CSys_Argument* Arg(unsigned long n, const wchar_t* lpName)
    {
        CSys_Argument* lpArg = kGraph.GetNode(n)->AddData();
        lpArg->SetName(lpName);
        return lpArg;
    }
};

// The text form through a real file: what Save wrote, and a definition read
// back from it.
class CTextForm
{
public:
    std::wstring Write(Effect& kEffect)
    {
        kPath = kFiles.Path(L"effect.txt");
        CFile_Saver kSaver;
        kSaver.Save(kPath.c_str(), 0);
        kEffect.Save(&kSaver);
        kSaver.Close();
        std::vector<unsigned char> kBytes = CTestFiles::Read(kPath);
        std::wstring kText;
        for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
            kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
        return kText;
    }
    void Read(Effect& kEffect)
    {
        CFile_Parser kParser;
        ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
        kEffect.Load(&kParser, nullptr);
    }
    // Reads hand-written text (8-bit) as the text form.
    static void ReadText(Effect& kEffect, const char* lpText, const wchar_t* lpName = L"hand.txt")
    {
        CFile_Parser kParser;
        kParser.AddMemory(lpText, static_cast<unsigned long>(std::strlen(lpText)));
        kParser.SetFilename(lpName);
        kEffect.Load(&kParser, nullptr);
    }

private:
    CTestFiles kFiles;
    std::wstring kPath;
};

// A system with one definition of one emitter and a game effect of it at
// the origin in layer 0 (identity frame). The emitter's particles live long
// unless a test says otherwise.
class CEffectsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTables();
        srand(1);
        kEffect.AddEmitter();
        lpEmitter = kEffect.GetEmitter(0);
        lpEmitter->fLife = 100.0f;
    }

    GameEffect* Start()
    {
        GameEffect* lpNode = nullptr;
        EXPECT_EQ(kSystem.Effect_Game_Add(&lpNode, &kEffect, kSystem.GetLayer(0), 0), Res_Ok);
        lpNode->SetFree();
        lpNode->kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        lpNode->kRight = CMath_Vector3(1.0f, 0.0f, 0.0f);
        lpNode->kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
        lpNode->kFront = CMath_Vector3(0.0f, 0.0f, 1.0f);
        return lpNode;
    }

    // Particles made by one tick of 0.016 s.
    unsigned long Tick()
    {
        unsigned long dwBefore = kSystem.GetNumActiveParticles();
        kSystem.Move_Time(0.016f);
        return kSystem.GetNumActiveParticles() - dwBefore;
    }

    CEffects_System kSystem;
    Effect kEffect;
    Emitter* lpEmitter = nullptr;
};
} // namespace effects_test
