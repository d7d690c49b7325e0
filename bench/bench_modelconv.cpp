// Model conversion: writes the grid scene of the reader benchmark (about
// 200,000 faces, bench_ase_scene.h) and converts it in-process the way
// tool_modelconv does (read, build with the tool's switches, save the
// "addmodel:" file), best of three, beside the plain file read of the same
// bytes (CFile_Parser::Load) as the floor.
//
//   bench_modelconv.exe --write <scene>        writes the scene only
//   bench_modelconv.exe <scene> <model>        converts it and prints the times
//
// bench/bench_modelconv.sh runs both, the real program and another
// converter on the same file, and prints the ratios.
#include "bench_ase_scene.h"
#include "bench_clock.h"

#include "ulmex_tools_ase.h"
#include "ulmex_tools_model.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_model.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const unsigned kGridCells = 316; // 2 x 316 x 316 = 199,712 faces

std::wstring Widen(const char* lpText)
{
    wchar_t szWide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, lpText, -1, szWide, MAX_PATH))
        return std::wstring();
    return szWide;
}

// One conversion as the tool does it; the faces of the model.
unsigned long Convert(const std::wstring& kScene, const std::wstring& kModelPath)
{
    CFileFormat_Ase kDocument;
    if (kDocument.LoadFromFile(kScene.c_str(), nullptr) != Res_Ok)
        return 0;
    CFile_Saver kFile;
    if (kFile.Save(kModelPath.c_str(), 0) != Res_Ok)
        return 0;
    kFile.Write(0, L"addmodel:");
    CGraphics_Model kModel;
    SAseModelOptions kOptions = {0.01f, 1, 0, L"bench"};
    CreateModelFromASE(kModel, kDocument, kOptions);
    if (kModel.GetNumMeshes())
        kModel.Save(&kFile);
    kFile.Close();
    return kModel.GetNumMeshes() ? kModel.GetMesh(0)->GetNumFaces() : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "--write"))
        return benchase::WriteAseGrid(argv[2], kGridCells) ? 0 : 1;
    if (argc != 3)
    {
        std::printf("usage: bench_modelconv.exe --write <scene> | <scene> <model>\n");
        return 1;
    }
    std::wstring kScene = Widen(argv[1]), kModel = Widen(argv[2]);
    double dRead = 1e30, dConvert = 1e30;
    unsigned long dwFaces = 0;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        double t0 = Now();
        CFile_Parser kParser;
        kParser.Load(kScene.c_str(), 0);
        dRead = Min(dRead, Now() - t0);
        t0 = Now();
        dwFaces = Convert(kScene, kModel);
        dConvert = Min(dConvert, Now() - t0);
    }
    std::printf("faces converted: %lu\n", dwFaces);
    std::printf("file read (CFile_Parser::Load):          %7.3f s\n", dRead);
    std::printf("in-process conversion (read, build, save): %7.3f s\n", dConvert);
    std::printf("conversion / file read:                  %7.2f\n", dConvert / (dRead > 0 ? dRead : 1e-9));
    return dwFaces ? 0 : 1;
}
