// DirectX text meshes (.x): the positions, polygons, normals and texture
// coordinates of every "Mesh" block. Materials, frames, transforms, skin
// data and every other block are not read.
//
// Reading, line by line, leading blanks and tabs removed:
// - A line whose first word is "Mesh" starts a mesh (so "Mesh {" and
//   "Mesh name {" do, "MeshNormals" and "template Mesh" do not).
// - A mesh is its vertex count ("%d") and that many "%f;%f;%f" lines, its
//   polygon count and that many polygon lines "n;i0,i1,...;", then the
//   "MeshNormals" ("%f;%f;%f") and "MeshTextureCoords" ("%f;%f") blocks up
//   to the next "Mesh" line, which starts the next mesh. The normal-index
//   list of "MeshNormals" is not read.
// - Counts larger than the lines left in the text are cut to them (with a
//   log line); a polygon with a corner past the vertex list is dropped (one
//   log line per mesh); a number that cannot be read is 0.
// - Every polygon gets the level-1 log line "addpoly: %d" with its number.
#pragma once

#include "ulmex_tools_api.h"

#include "core_file_ioobject.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

class ULMEX_TOOLS_API CFileFormat_X : public CFile_IOObject
{
public:
    class ULMEX_TOOLS_API CXMesh : public CFile_IOObject
    {
    public:
        // One polygon: a vertex index per corner.
        struct SXFace
        {
            TArray<unsigned long> aIndices;
        };

        CXMesh() {}
        // Empties the lists, then reads the mesh that follows the parser's
        // position, up to the end of the text. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // "{", an "addvertex:", "addvertexnormal:" and "adduv:" line per
        // element, "}" (polygons are not written). Res_Error when the block
        // cannot be started.
        Result Save(CFile_Saver* lpSaver) override;

        TArray<CMath_Vector3> aVertices;
        TArray<CMath_Vector3> aNormals;
        TArray<CMath_Vector3> aTexCoords; // u, v, 0
        TArray<SXFace> aFaces;

    private:
        friend class CFileFormat_X;
        // Reads the mesh; true when it stopped at a "Mesh" line (the next mesh).
        bool LoadMesh(CFile_Parser* lpParser);
        void ReadVertices(CFile_Parser* lpParser);
        void ReadPolygons(CFile_Parser* lpParser);
        bool ReadExtraBlocks(CFile_Parser* lpParser);
    };

    CFileFormat_X() {}
    ~CFileFormat_X() override;

    // Destroy, then every mesh of the text. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "{", "addmesh:" and the mesh's block per mesh, "}"; Res_Error when the
    // block cannot be started.
    Result Save(CFile_Saver* lpSaver) override;
    // Empties the mesh list. Res_Ok.
    virtual Result Destroy();

    TArray<CXMesh> aMeshes;
};
