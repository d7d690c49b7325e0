// Runs the real tool_modelconv in scratch run folders: a bin folder holding
// the program and its libraries, beside the _models, config and output
// folders the program works with.
#include "tool_modelconv_test_util.h"

#include "core_file_parser.h"
#include "core_graphics_model.h"

#include <gtest/gtest.h>

using namespace modelconvtest;

namespace
{
bool Has(const SProgramRun& kRun, const std::string& kText) { return kRun.kOutput.find(kText) != std::string::npos; }

// A scene with one triangle (and "Name" as its object name).
std::string TriangleScene(const char* lpName = "Tri")
{
    return std::string("*GEOMOBJECT {\n\t*NODE_NAME \"") + lpName +
           "\"\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n"
           "\t\t\t*MESH_VERTEX 0 0 0 0\n\t\t\t*MESH_VERTEX 1 100 0 0\n\t\t\t*MESH_VERTEX 2 0 100 0\n\t\t}\n"
           "\t\t*MESH_FACE_LIST {\n\t\t\t*MESH_FACE 0: A: 0 B: 1 C: 2 *MESH_MTLID 0\n\t\t}\n\t}\n}\n";
}

// The text as UTF-16 with its byte-order mark, little- or big-endian.
std::string Utf16(const std::string& kText, bool bBigEndian)
{
    std::string kBytes = bBigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char c : kText)
    {
        // Enough for ASCII text only: each character gets a zero byte as its other half. "{"
        // (0x7B) becomes 7B 00 in little-endian and 00 7B in big-endian order.
        kBytes += bBigEndian ? '\0' : c;
        kBytes += bBigEndian ? c : '\0';
    }
    return kBytes;
}

// A DirectX mesh of one quad.
std::string QuadX()
{
    // The single face has four corners, so the reader has to split it. The mesh has texture
    // coordinates but no normals and no material list; the zero counts checked in
    // ExtensionsPickTheReader depend on that.
    return "xof 0303txt 0032\nMesh Quad {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;1.0;0.0;,\n 0.0;1.0;0.0;;\n"
           " 1;\n 4;0,1,2,3;;\n MeshTextureCoords {\n  4;\n  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;,\n  0.0;1.0;;\n }\n}\n";
}

// The model a run wrote, read back by the engine's reader.
bool LoadModel(const std::wstring& kPath, CGraphics_Model& kModel)
{
    // Load is used without a graphics system, so these tests need no device. The parser ends with
    // this function while the callers go on using kModel.
    CFile_Parser kParser;
    return kParser.Load(kPath.c_str(), 0) == Res_Ok && kModel.Load(&kParser, nullptr) == Res_Ok;
}
} // namespace

TEST(ToolModelconv, SettingsNameTheOutputFolder)
{
    struct SCase
    {
        const char* lpName;
        const char* lpSettings; // null: no settings file
        const wchar_t* lpOutput;
        const char* lpShown;
    };
    // The last case shows that the key counts only at the very start of a line: leading spaces or
    // a word before it leave the default folder models in force.
    const SCase kCases[] = {
        {"no settings file", nullptr, L"models\\tri.model", "output folder: models\n"},
        {"one line", "addoutputpath: export\\props\n", L"export\\props\\tri.model", "output folder: export\\props\n"},
        {"the last line wins", "addoutputpath: first\naddoutputpath: second\n", L"second\\tri.model",
         "output folder: second\n"},
        {"the key further on", "  addoutputpath: elsewhere\nset addoutputpath: x\n", L"models\\tri.model",
         "output folder: models\n"},
    };
    for (const SCase& c : kCases)
    {
        // Each case gets a run folder of its own, so neither a settings file nor a model of an
        // earlier case can affect the result.
        CScratchRun kRun(L"modelconv_settings");
        kRun.MakeFile(L"_models\\tri.ase", TriangleScene());
        if (c.lpSettings)
            kRun.MakeFile(L"config\\tool_modelconv_init.txt", c.lpSettings);
        SProgramRun kResult = kRun.Run({});
        ASSERT_TRUE(kResult.bFinished) << c.lpName;
        EXPECT_EQ(0u, kResult.dwExitCode) << c.lpName << "\n" << kResult.kOutput;
        EXPECT_TRUE(Has(kResult, c.lpShown)) << c.lpName << "\n" << kResult.kOutput;
        // Comparing two bools checks both directions: the message must appear without a settings
        // file and must be absent with one. The bracket holds the run folder, not the path of the
        // settings file.
        EXPECT_EQ(c.lpSettings == nullptr, Has(kResult, "init file not found [" + Narrow(kRun.kPath) + "]\n"))
            << c.lpName << "\n"
            << kResult.kOutput;
        EXPECT_TRUE(FileExists(kRun.Path(c.lpOutput))) << c.lpName << "\n" << kResult.kOutput;
    }
}

TEST(ToolModelconv, WalkPrintsTheGoldenConsoleText)
{
    CScratchRun kRun(L"modelconv_golden");
    kRun.MakeFile(L"_models\\props\\crate.ase", SampleData(L"_models\\props\\crate.ase"));
    // The output folder exists before the run, so the golden text holds for that situation.
    kRun.MakeFolder(L"models");
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished);
    EXPECT_EQ(0u, kResult.dwExitCode);
    std::string kRoot = Narrow(kRun.kPath);
    std::string kOutput = kResult.kOutput;
    // The scratch path varies, so it is replaced before the comparison. The search starts from the
    // front after each replacement and ends because "<run>" does not contain the path.
    for (size_t p; (p = kOutput.find(kRoot)) != std::string::npos;)
        kOutput.replace(p, kRoot.size(), "<run>");
    // The whole output is compared, so an added line or a changed order fails as well. The face
    // warning comes in the middle of the progress line: "[..." is followed by the warning and its
    // line break, and ".]" then stands on the next line.
    const std::string kGolden = "================================================\n"
                                "\n"
                                " ase to model converter\n"
                                "\n"
                                "================================================\n"
                                "init file not found [<run>]\n"
                                "output folder: models\n"
                                "folder:    <run>\\_models\\props\n"
                                "file:      crate.ase\n"
                                "extension: .ase\n"
                                "envelope:  crate.envASCII\n"
                                "...envelope file not found (<run>\\_models\\props\\crate.envASCII)...\n"
                                "converting ase model: crate.ase [...normal warning on face: 5\n"
                                ".]\n"
                                "Converting crate.ase\n";
    EXPECT_EQ(kGolden, kOutput);
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadModel(kRun.Path(L"models\\crate.model"), kModel));
    ASSERT_EQ(1u, kModel.GetNumMeshes());
    EXPECT_EQ(12u, kModel.GetMesh(0)->GetNumFaces());
    EXPECT_EQ(3u, kModel.GetNumMaterials());
}

TEST(ToolModelconv, ExtensionsPickTheReader)
{
    // The names probe the edges of the extension match. Both .as and .ase go to the ASE reader and
    // case does not matter, while .xml and .asex, which merely begin like known extensions, are
    // passed over.
    CScratchRun kRun(L"modelconv_extensions");
    kRun.MakeFile(L"_models\\a.x", QuadX());
    kRun.MakeFile(L"_models\\b.as", TriangleScene());
    kRun.MakeFile(L"_models\\c.xml", TriangleScene());
    kRun.MakeFile(L"_models\\d.asex", TriangleScene());
    kRun.MakeFile(L"_models\\e.ASE", TriangleScene());
    kRun.MakeFile(L"_models\\f.X", QuadX());
    // A name that ends in a bare dot needs the long-path form to keep its dot.
    std::wstring kDot = L"\\\\?\\" + kRun.Path(L"_models\\g.");
    HANDLE h = CreateFileW(kDot.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // The file may be impossible to create here. The test then goes on with the other names and
    // expects exit code 0.
    bool bDotFile = h != INVALID_HANDLE_VALUE;
    if (bDotFile)
    {
        DWORD dwWritten = 0;
        std::string kText = QuadX();
        WriteFile(h, kText.data(), static_cast<DWORD>(kText.size()), &dwWritten, nullptr);
        CloseHandle(h);
    }
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished);
    // The walk sees g. with its dot, which the file functions drop again:
    // it goes to the DirectX reader (no envelope lines) and cannot be opened.
    const bool bDotSeen = bDotFile && Has(kResult, "\\g.\"\n");
    // A single file that cannot be opened is enough for exit code 1, although the other files are
    // converted, as the checks below show. The expectation follows what the walk printed, because
    // creating g. does not ensure that the walk reports it.
    EXPECT_EQ(bDotSeen ? 1u : 0u, kResult.dwExitCode) << kResult.kOutput;
    if (bDotSeen)
    {
        EXPECT_TRUE(Has(kResult, "failed to open file \"" + Narrow(kRun.Path(L"_models\\g.")) + "\"\n"));
        EXPECT_FALSE(Has(kResult, "file:      g.\n"));
    }
    EXPECT_TRUE(Has(kResult, "converting x model: a.x.\n")) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "converting ase model: b.as [.]\n")) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "converting ase model: e.ASE [.]\n")) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "converting x model: f.X.\n")) << kResult.kOutput;
    // The name may not appear anywhere in the output: unknown extensions are passed over without a
    // message.
    EXPECT_FALSE(Has(kResult, "c.xml")) << kResult.kOutput;
    EXPECT_FALSE(Has(kResult, "d.asex")) << kResult.kOutput;
    EXPECT_FALSE(FileExists(kRun.Path(L"models\\c.model")));
    EXPECT_FALSE(FileExists(kRun.Path(L"models\\d.model")));

    // The quad is fanned into (0, 1, 2) and (0, 2, 3), without normals or material list.
    CGraphics_Model kModel;
    ASSERT_TRUE(LoadModel(kRun.Path(L"models\\a.model"), kModel));
    ASSERT_EQ(1u, kModel.GetNumMeshes());
    CGraphics_Mesh& kMesh = *kModel.GetMesh(0);
    ASSERT_EQ(2u, kMesh.GetNumFaces());
    const SGraphics_Face &f0 = *(*kMesh.GetFaceList())[0], &f1 = *(*kMesh.GetFaceList())[1];
    // All six indices are compared as one list, so a mismatch prints both triangles. Their order
    // matters, not just the set of corners.
    EXPECT_EQ(std::vector<unsigned long>({0, 1, 2, 0, 2, 3}),
              std::vector<unsigned long>({f0.a, f0.b, f0.c, f1.a, f1.b, f1.c}));
    EXPECT_EQ(0u, kMesh.GetNumNormals());
    EXPECT_EQ(0u, kModel.GetNumMaterialSets());
    EXPECT_EQ(4u, kMesh.GetNumDiffuseCoordinates());
}

TEST(ToolModelconv, SingleFileModeAndItsEdges)
{
    // The runs below share this folder and are told apart by their file names. walked.ase is there
    // to be converted if a run without a file argument should start a walk after all.
    CScratchRun kRun(L"modelconv_single");
    kRun.MakeFile(L"in\\tri.ase", TriangleScene());
    kRun.MakeFile(L"in\\quad.x", QuadX());
    kRun.MakeFile(L"in\\empty.ase", "*SCENE {\n\t*SCENE_FIRSTFRAME 0\n}\n");
    kRun.MakeFile(L"bare.ase", TriangleScene());
    kRun.MakeFile(L"_models\\walked.ase", TriangleScene());

    SProgramRun kAse = kRun.Run({L"-convert", kRun.Path(L"in\\tri.ase")});
    ASSERT_TRUE(kAse.bFinished);
    EXPECT_EQ(0u, kAse.dwExitCode) << kAse.kOutput;
    // In single-file mode the model goes beside the scene, not into the output folder of the
    // settings.
    EXPECT_TRUE(FileExists(kRun.Path(L"in\\tri.model"))) << kAse.kOutput;

    // DirectX files are not converted here, and the redirected run does not pause.
    DWORD dwStart = GetTickCount();
    SProgramRun kX = kRun.Run({L"-convert", kRun.Path(L"in\\quad.x")});
    ASSERT_TRUE(kX.bFinished);
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 0x20, that is 32 milliseconds.
    EXPECT_LT(GetTickCount() - dwStart, 60000u); // a pause would wait for a key for ever
    // The exit code is left unchecked here and in the run without a file argument; only the
    // absence of a conversion is fixed.
    EXPECT_FALSE(FileExists(kRun.Path(L"in\\quad.model")));
    EXPECT_FALSE(Has(kX, "converting"));

    // Without a file argument nothing happens: no walk either.
    SProgramRun kNone = kRun.Run({L"-convert"});
    ASSERT_TRUE(kNone.bFinished);
    EXPECT_FALSE(Has(kNone, "converting")) << kNone.kOutput;
    EXPECT_FALSE(FileExists(kRun.Path(L"models\\walked.model")));

    // A bare name comes from the working folder.
    SProgramRun kBare = kRun.Run({L"-convert", L"bare.ase"});
    EXPECT_EQ(0u, kBare.dwExitCode) << kBare.kOutput;
    EXPECT_TRUE(FileExists(kRun.Path(L"bare.model"))) << kBare.kOutput;

    // A scene without geometry gives "addmodel:" alone, with a warning.
    SProgramRun kEmpty = kRun.Run({L"-convert", kRun.Path(L"in\\empty.ase")});
    EXPECT_EQ(0u, kEmpty.dwExitCode) << kEmpty.kOutput;
    EXPECT_TRUE(Has(kEmpty, "warning: " + Narrow(kRun.Path(L"in\\empty.ase")) + " holds no geometry\n"))
        << kEmpty.kOutput;
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end: 2 bytes of byte-order mark, 9 characters and a CR LF at 2 bytes each make
    // 24. The literal is split after \xFE because the "a" would otherwise be read as another hex
    // digit of the escape.
    EXPECT_EQ(std::string("\xFF\xFE"
                          "a\0d\0d\0m\0o\0d\0e\0l\0:\0\r\0\n\0",
                          24),
              ReadAll(kRun.Path(L"in\\empty.model")));
}

TEST(ToolModelconv, FailuresAreReportedAndTheWalkGoesOn)
{
    CScratchRun kRun(L"modelconv_failures");
    // The output folder is flat, so both scenes lead to models\same.model and the later one
    // replaces the earlier. Their object names differ, but the test does not fix which one
    // remains.
    kRun.MakeFile(L"_models\\one\\same.ase", TriangleScene("One"));
    kRun.MakeFile(L"_models\\two\\same.ase", TriangleScene("Two"));
    kRun.MakeFile(L"_models\\xy.ase", TriangleScene());
    // A folder in the way of one output file.
    kRun.MakeFolders(L"models\\blocked.model");
    kRun.MakeFile(L"_models\\blocked.ase", TriangleScene());
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished);
    // Exit code 1 does not mean that nothing was written: same.model and xy.model are expected
    // further down.
    EXPECT_EQ(1u, kResult.dwExitCode) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "failed to save file \"" + Narrow(kRun.Path(L"models\\blocked.model")) + "\"\n"))
        << kResult.kOutput;
    // The two lines must follow each other directly: first the output folder, then the scene whose
    // model could not be saved.
    EXPECT_TRUE(Has(kResult, "...models\n...blocked.ase\n")) << kResult.kOutput;
    // The message is checked in two parts because the text between them is not fixed here.
    EXPECT_TRUE(Has(kResult, "warning: ") && Has(kResult, "overwrites the conversion of")) << kResult.kOutput;
    EXPECT_TRUE(FileExists(kRun.Path(L"models\\same.model")));
    EXPECT_TRUE(FileExists(kRun.Path(L"models\\xy.model")));
    // A two-character name is not given an envelope name.
    EXPECT_TRUE(Has(kResult, "file:      xy.ase\n"));
    EXPECT_FALSE(Has(kResult, "envelope:  xyenvASCII")) << kResult.kOutput;
}

TEST(ToolModelconv, SampleScenesConvertToTheCommittedModels)
{
    CScratchRun kRun(L"modelconv_samples");
    // The scenes keep their subfolders in the run folder. hero.envASCII has to lie beside
    // hero.ase, as it is the envelope file that the check below expects to be loaded.
    for (const wchar_t* lpFile : {L"props\\crate.ase", L"pillar.ase", L"hero.ase", L"hero.envASCII", L"box.x"})
        kRun.MakeFile(std::wstring(L"_models\\") + lpFile, SampleData(std::wstring(L"_models\\") + lpFile));
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished);
    EXPECT_EQ(0u, kResult.dwExitCode) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "...envelope file found and loaded...\n")) << kResult.kOutput;
    for (const wchar_t* lpModel : {L"crate.model", L"pillar.model", L"hero.model", L"box.model"})
    {
        std::string kCommitted = SampleData(std::wstring(L"models\\") + lpModel);
        // Two empty texts would compare as equal, so the committed file must be shown to have
        // content first.
        EXPECT_FALSE(kCommitted.empty()) << Narrow(lpModel);
        // A byte-for-byte comparison, so a deliberate change to the written format needs new
        // committed models too. EXPECT_TRUE around the comparison prints just the name on failure,
        // where EXPECT_EQ would print both files.
        EXPECT_TRUE(kCommitted == ReadAll(kRun.Path(std::wstring(L"models\\") + lpModel))) << Narrow(lpModel);
    }
}

TEST(ToolModelconv, OutputPathsPastTheLimitFailToSave)
{
    CScratchRun kRun(L"modelconv_long");
    kRun.MakeFile(L"_models\\tri.ase", TriangleScene());
    // The folder name alone has 2040 characters and "\tri.model" adds 10, which makes 2050 before
    // the run folder in front is counted.
    kRun.MakeFile(L"config\\tool_modelconv_init.txt", "addoutputpath: " + std::string(2040, 'a') + "\n");
    SProgramRun kResult = kRun.Run({});
    ASSERT_TRUE(kResult.bFinished);
    EXPECT_EQ(1u, kResult.dwExitCode) << kResult.kOutput;
    // Only the start of the message is compared, which leaves open how the overlong path is
    // printed.
    EXPECT_TRUE(Has(kResult, "failed to save file \"")) << kResult.kOutput;
    EXPECT_TRUE(Has(kResult, "...tri.ase\n")) << kResult.kOutput;
}

// A scene saved as UTF-16, with either byte-order mark, converts as fully as
// its 8-bit form.
TEST(ToolModelconv, Utf16ScenesOfBothByteOrdersConvert)
{
    CScratchRun kRun(L"modelconv_utf16");
    kRun.MakeFile(L"in\\little.ase", Utf16(TriangleScene(), false));
    kRun.MakeFile(L"in\\big.ase", Utf16(TriangleScene(), true));
    for (const wchar_t* lpName : {L"little", L"big"})
    {
        SProgramRun kResult = kRun.Run({L"-convert", kRun.Path(std::wstring(L"in\\") + lpName + L".ase")});
        ASSERT_TRUE(kResult.bFinished);
        EXPECT_EQ(0u, kResult.dwExitCode) << kResult.kOutput;
        // The exit code alone would not show a misread scene: one without geometry gives only a
        // warning and still ends with 0, as the empty scene in SingleFileModeAndItsEdges does. The
        // mesh and face counts below then confirm that the triangle arrived.
        EXPECT_FALSE(Has(kResult, "holds no geometry")) << kResult.kOutput;
        CGraphics_Model kModel;
        ASSERT_TRUE(LoadModel(kRun.Path(std::wstring(L"in\\") + lpName + L".model"), kModel)) << Narrow(lpName);
        ASSERT_EQ(1u, kModel.GetNumMeshes()) << Narrow(lpName);
        EXPECT_EQ(1u, kModel.GetMesh(0)->GetNumFaces()) << Narrow(lpName);
    }
}
