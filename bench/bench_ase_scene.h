// Generated ASE scenes for the benchmarks of the ASE reader and of model
// building: one geometry object holding a flat grid of n x n cells (two
// faces each) with texture vertices and faces, face and vertex normals and a
// material, written as the exporters write it (tabs, four decimals).
//
//   WriteAseGrid(path, 316) writes about 200,000 faces, about 80 MB.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace benchase
{
// Collects the text in large pieces and writes them with one call each.
class CTextOut
{
public:
    // Reserves 1 MiB up front, enough that Line does not make the buffer grow. The file stays the
    // caller's and is not closed here.
    explicit CTextOut(FILE* lpFile) : lpFile(lpFile) { kBuffer.reserve(1 << 20); }
    // Writes the remaining text, so the object must be destroyed before its file is closed.
    ~CTextOut() { Flush(); }
    // Adds the line break itself, so the formats carry none. The text of one line is limited to
    // 511 characters.
    template <class... A> void Line(const char* lpFormat, A... kArgs)
    {
        char szLine[512];
        // snprintf returns the length the full text would have had, which can exceed the buffer.
        // The append below therefore cuts it to the 511 characters really stored, and a negative
        // result leaves an empty line.
        int n = std::snprintf(szLine, sizeof(szLine), lpFormat, kArgs...);
        if (n > 0)
            kBuffer.append(szLine, static_cast<size_t>(n < 511 ? n : 511));
        kBuffer += '\n';
        // A call adds at most 512 characters, so text that passed this test before stays within
        // the reserve: 1,047,552 + 512 = 1,048,064, below 1,048,576.
        if (kBuffer.size() > (1u << 20) - 1024)
            Flush();
    }
    void Flush()
    {
        if (!kBuffer.empty())
            std::fwrite(kBuffer.data(), 1, kBuffer.size(), lpFile);
        // Emptying the buffer makes a repeated Flush write nothing, so the destructor may follow
        // an explicit call.
        kBuffer.clear();
    }

private:
    FILE* lpFile;
    std::string kBuffer;
};

inline void WriteAseHeader(CTextOut& kOut)
{
    kOut.Line("*COMMENT \"Generated grid scene for the benchmarks\"");
    kOut.Line("*SCENE {");
    kOut.Line("\t*SCENE_FIRSTFRAME 0");
    kOut.Line("\t*SCENE_LASTFRAME 100");
    kOut.Line("\t*SCENE_FRAMESPEED 30");
    kOut.Line("\t*SCENE_TICKSPERFRAME 160");
    kOut.Line("\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
    kOut.Line("\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000");
    kOut.Line("}");
    kOut.Line("*MATERIAL_LIST {");
    kOut.Line("\t*MATERIAL_COUNT 1");
    // The single material has index 0, which the *MESH_MTLID of each face and the *MATERIAL_REF of
    // the object refer to. Changing the index means changing those too.
    kOut.Line("\t*MATERIAL 0 {");
    kOut.Line("\t\t*MATERIAL_NAME \"Grid\"");
    kOut.Line("\t\t*MATERIAL_CLASS \"Standard\"");
    kOut.Line("\t\t*MATERIAL_AMBIENT 0.5882\t0.5882\t0.5882");
    kOut.Line("\t\t*MATERIAL_DIFFUSE 0.5882\t0.5882\t0.5882");
    kOut.Line("\t\t*MATERIAL_SPECULAR 0.9000\t0.9000\t0.9000");
    kOut.Line("\t\t*MATERIAL_SHINE 0.1000");
    kOut.Line("\t\t*MATERIAL_SHADING Blinn");
    kOut.Line("\t\t*MAP_DIFFUSE {");
    kOut.Line("\t\t\t*MAP_NAME \"Grid diffuse\"");
    kOut.Line("\t\t\t*MAP_CLASS \"Bitmap\"");
    kOut.Line("\t\t\t*MAP_SUBNO 1");
    kOut.Line("\t\t\t*MAP_AMOUNT 1.0000");
    kOut.Line("\t\t\t*BITMAP \"grid.tga\"");
    kOut.Line("\t\t}");
    kOut.Line("\t}");
    kOut.Line("}");
}

// Corners of face f: cell f / 2, lower or upper triangle.
inline void GridFace(unsigned f, unsigned n, unsigned* v)
{
    // a is the cell's first corner: row c / n times the n + 1 vertices of a row, plus column c %
    // n. With n = 3, faces 8 and 9 both give cell 4 in row 1, column 1, so a = 5. n must not be
    // zero.
    unsigned c = f / 2, a = c / n * (n + 1) + c % n;
    v[0] = a;
    // Both triangles share the diagonal from a to a + n + 2 and run the same way round. With n =
    // 3, face 8 is 5, 6, 10 and face 9 is 5, 10, 9.
    v[1] = f & 1 ? a + n + 2 : a + 1;
    v[2] = f & 1 ? a + n + 1 : a + n + 2;
}

inline void WriteAseGridMesh(CTextOut& kOut, unsigned n)
{
    unsigned v[3];
    // One more vertex than cells in each direction: n = 316 gives 317 x 317 = 100,489 vertices and
    // 2 x 316 x 316 = 199,712 faces.
    unsigned dwVertices = (n + 1) * (n + 1), dwFaces = 2 * n * n;
    kOut.Line("\t*MESH {");
    kOut.Line("\t\t*TIMEVALUE 0");
    kOut.Line("\t\t*MESH_NUMVERTEX %u", dwVertices);
    kOut.Line("\t\t*MESH_NUMFACES %u", dwFaces);
    kOut.Line("\t\t*MESH_VERTEX_LIST {");
    // The third coordinate is a repeatable scatter from 0 to 0.999 without a random generator:
    // vertex 3 gives 23,757 % 1000 = 757, so 0.757. The unsigned product may wrap on huge grids,
    // but the remainder keeps the range.
    for (unsigned i = 0; i < dwVertices; ++i)
        kOut.Line("\t\t\t*MESH_VERTEX %5u\t%.4f\t%.4f\t%.4f", i, (i % (n + 1)) * 1.25, (i / (n + 1)) * 1.25,
                  ((i * 7919u) % 1000) * 0.001);
    kOut.Line("\t\t}");
    kOut.Line("\t\t*MESH_FACE_LIST {");
    for (unsigned f = 0; f < dwFaces; ++f)
    {
        GridFace(f, n, v);
        // %5u is a minimum width, so indices from 100,000 on push the following columns to the
        // right.
        kOut.Line("\t\t\t*MESH_FACE %5u:    A: %5u B: %5u C: %5u AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 "
                  "\t*MESH_MTLID 0",
                  f, v[0], v[1], v[2]);
    }
    kOut.Line("\t\t}");
    kOut.Line("\t\t*MESH_NUMTVERTEX %u", dwVertices);
    kOut.Line("\t\t*MESH_TVERTLIST {");
    // Texture vertices have the count and order of the positions, so GridFace's indices serve both
    // face lists. Dividing by n, not n + 1, lets the coordinates reach exactly 1 at the far edge.
    for (unsigned i = 0; i < dwVertices; ++i)
        kOut.Line("\t\t\t*MESH_TVERT %u\t%.4f\t%.4f\t0.0000", i, double(i % (n + 1)) / n, double(i / (n + 1)) / n);
    kOut.Line("\t\t}");
    kOut.Line("\t\t*MESH_NUMTVFACES %u", dwFaces);
    kOut.Line("\t\t*MESH_TFACELIST {");
    for (unsigned f = 0; f < dwFaces; ++f)
    {
        GridFace(f, n, v);
        kOut.Line("\t\t\t*MESH_TFACE %u\t%u\t%u\t%u", f, v[0], v[1], v[2]);
    }
    kOut.Line("\t\t}");
    kOut.Line("\t\t*MESH_NORMALS {");
    for (unsigned f = 0; f < dwFaces; ++f)
    {
        GridFace(f, n, v);
        kOut.Line("\t\t\t*MESH_FACENORMAL %u\t0.0000\t0.0000\t1.0000", f);
        // Three vertex normals follow their face normal in the face's corner order, so this
        // section has four lines per face. Corners shared by several faces are repeated.
        for (int k = 0; k < 3; ++k)
            kOut.Line("\t\t\t\t*MESH_VERTEXNORMAL %u\t%.4f\t%.4f\t0.9950", v[k], 0.01 * k, -0.01 * k);
    }
    kOut.Line("\t\t}");
    kOut.Line("\t}");
}

// Writes the scene; false when the file cannot be created.
inline bool WriteAseGrid(const char* lpPath, unsigned n)
{
    // Binary mode keeps each line end a single \n on Windows too, where text mode would write two
    // characters.
    FILE* lpFile = std::fopen(lpPath, "wb");
    if (!lpFile)
        return false;
    {
        // The block ends before fclose so that the destructor can still flush the last piece into
        // the open file.
        CTextOut kOut(lpFile);
        WriteAseHeader(kOut);
        kOut.Line("*GEOMOBJECT {");
        kOut.Line("\t*NODE_NAME \"Grid\"");
        kOut.Line("\t*NODE_TM {");
        kOut.Line("\t\t*NODE_NAME \"Grid\"");
        kOut.Line("\t\t*TM_ROW0 1.0000\t0.0000\t0.0000");
        kOut.Line("\t\t*TM_ROW1 0.0000\t1.0000\t0.0000");
        kOut.Line("\t\t*TM_ROW2 0.0000\t0.0000\t1.0000");
        kOut.Line("\t\t*TM_ROW3 0.0000\t0.0000\t0.0000");
        kOut.Line("\t}");
        // The mesh is written one tab deep because it belongs inside the *GEOMOBJECT block, which
        // is closed after the properties.
        WriteAseGridMesh(kOut, n);
        kOut.Line("\t*PROP_MOTIONBLUR 0");
        kOut.Line("\t*PROP_CASTSHADOW 1");
        kOut.Line("\t*PROP_RECVSHADOW 1");
        kOut.Line("\t*MATERIAL_REF 0");
        kOut.Line("}");
    }
    // fclose writes out what stdio still holds, so a failure there also returns false.
    return std::fclose(lpFile) == 0;
}
} // namespace benchase
