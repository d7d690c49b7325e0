// CDialog_EntityDesign: the entity design panel, the node workspace of the
// ".entity" graph (templates "plugins\plugin_entity\nwinitdata.nwscript":
// "Scene Root", "Entity" with "nodename" and the twelve "vs_*" vector-space
// arguments, "Mesh" with "modelfile" and "materialsetindex", "Composite
// Object" with "compositefile", and every other node kind the engine's
// loader reads; a child's link 0 holds {parent, 0}). Every change rebuilds
// the preview level of the common panel.
//
// Parent messages: 1 after a change or an activation (the preview already
// rebuilt), 2 after LoadFromFile. Drops on the workspace: ".entity" (load,
// or add as a composite node, as the message box's answer says) and
// ".model" (the model AddMeshedEntity places); files outside the working
// folder are refused with a log line.
//
// Without a workspace the file operations do nothing and answer 1 and the
// others answer 0. Main thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

#include "core_graphics_model.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"

class CDialog_EntityDesign : public CDialog_WorkspacePanel
{
public:
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;

    CDialog_EntityDesign();
    ~CDialog_EntityDesign() override;

    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
    {
        return MessageLoop(hWnd, uMessage, wParam, lParam);
    }

    // The workspace cleared and redrawn, then the preview of the empty
    // graph; the rebuild's result (0 without workspace or common panel).
    Result CreateNew();
    // Rebuilds the preview level from the graph; its result (0 without a
    // workspace or level).
    Result CreateLevel();
    // The file into the workspace, redrawn, then parent message 2. 1.
    Result LoadFromFile(const wchar_t* lpPath);
    // Saves under the workspace's file name, under a new one, or only
    // writes the file: the write's result (logged at level 3 with the path
    // on failure; the old file stays). 1 without a workspace.
    Result SaveEntity();
    Result SaveEntityAs(const wchar_t* lpPath);
    Result SaveToFile(const wchar_t* lpPath);
    Graph* GetNodeWorkspaceGraph() const { return GetGraph(); }

    // The preview's entities. 1.
    Result Render(SSceneRenderData* lpData);
    // Places the dropped model: an "Entity" at (300, 100) under the graph's
    // last "Scene Root", at the position with the space's axes, and a
    // "Mesh" of the model at (100, 100) under it; redraws and rebuilds. 0
    // (nothing added) without a loaded dropped model, workspace, root or
    // one of the three templates.
    Result AddMeshedEntity(const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace);
    // The same with the given model and its file (the imported model).
    Result AddMeshedEntity(const ModelHandle& hModel, const wchar_t* lpModelFile, const CMath_Vector3& vModelPosition,
                           CMath_VectorSpace* lpSpace);
    // The entity file under the graph's entity node of that name (the
    // preview level's AddAttachmentToGraph), redrawn; its result.
    Result AddAttachmentToGraph(const wchar_t* lpNode, const wchar_t* lpFile);
    // The preset's sixteen body parts into the preview entity under
    // update (a part whose file is missing is passed over). 1.
    Result AddBodyAttachments(unsigned long dwPreset);
    // The preview's effects built again (a rebuild); 0 without a workspace.
    Result UpdateEffects();

    // The model the last ".model" drop loaded (empty handle: none) and its
    // path relative to the working folder.
    const ModelHandle& GetDroppedModel() const { return hModel; }
    const wchar_t* GetDroppedModelFile() const { return kModelFile.Get() ? kModelFile.Get() : L""; }

private:
    Result _Dropped(long long lParam);
    Result _DroppedEntity(const wchar_t* lpPath);
    Result _DroppedModel(const wchar_t* lpPath);
    unsigned long _FindSceneRoot();
    ModelHandle hModel;
    CSys_String kModelFile;
};
