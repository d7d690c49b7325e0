// The graphics system's side of models: loading their materials.
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_templates_resourcekinds.h"

namespace
{
const wchar_t* const kMissingMaterial = L">materials\\editor\\missing.material";
}

// Fills the material slot of every set, and the order of the tests decides: dUseMissing equal to 1
// beats everything, then the path "unknown", then reloading. Results of single materials are not
// passed on, so one failure does not stop the rest.
Result CGraphics_System::LoadModelResources(CGraphics_Model* lpModel, int dReload, int dUseMissing)
{
    if (!lpModel || !m_lpMaterialManager)
        return Res_Ok;
    for (unsigned long s = 0; s < lpModel->GetNumMaterialSets(); ++s)
    {
        CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(s);
        for (unsigned long i = 0; i < lpSet->kMaterials.GetNumItems(); ++i)
        {
            CGraphics_Model::SMaterial& kSlot = *lpSet->kMaterials[i];
            // A slot without a path passes an empty string on, not null.
            const wchar_t* lpPath = kSlot.kPath.Get() ? kSlot.kPath.Get() : L"";
            if (dUseMissing == 1)
                m_lpMaterialManager->CreateResource(kSlot.kMaterial, kMissingMaterial, 0, 3);
            else if (kSlot.kPath.Compare(L"unknown") == 1)
                m_lpMaterialManager->CreateResource(kSlot.kMaterial, kMissingMaterial, 0x100, 3);
            else if (!dReload)
                m_lpMaterialManager->CreateResource(kSlot.kMaterial, lpPath, 0, 3);
            else
            {
                // On a reload the slot lets go of its old material before asking for the new one.
                kSlot.kMaterial.Destroy();
                m_lpMaterialManager->CreateResource(kSlot.kMaterial, lpPath, 0x100, 3);
            }
        }
    }
    return Res_Ok;
}
