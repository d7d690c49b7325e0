// The description of a hierarchical model's conversion (read by
// CDialog_EntityDesign::ConvertResourcesForHierarchicalModel, see
// plugin_entity_dialogs_design.h): the output folders, the number of
// material variants and the parts, each naming the scene object it takes,
// the title of its model and entity files and the title of its material.
//
// The file is block text (CFile_Parser), one keyword per line; a text value
// is the rest of the line after the keyword and the blanks that follow it:
//
//     modelsfolder: models\parts          (relative to the working folder)
//     materialsfolder: materials\parts
//     entityfolder: entities\parts
//     attachmentfolder: entities\parts    (only created)
//     materials: 2                        (variants a, b, ...; "%u")
//     addmodel:
//     {
//         maxname: "Sword"                (as the scene writes it, quotes kept)
//         modelname: sword_a
//         material: steel
//     }
//
// Other keywords are ignored; a value given twice keeps the last one, and
// every "addmodel:" adds a part. A block ends at the first line that begins
// with "}". Save writes the same form.
#pragma once

#include "core_file_ioobject.h"
#include "core_system_string.h"
#include "core_templates.h"

class CConvertPart : public CFile_IOObject
{
public:
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    CSys_String kMaxName;
    CSys_String kModelName;
    CSys_String kMaterialName;
};

class CConvertData : public CFile_IOObject
{
public:
    enum : unsigned long
    {
        NoPart = 0xFFFFFFFF,
    };

    CConvertData() : dwNumMaterials(0) {}

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // The first part whose max name the object's name equals, or begins
    // with when a blank, a tab or a line feed follows it there; NoPart.
    unsigned long FindPart(const wchar_t* lpObjectName) const;

    CSys_String kModelsFolder;
    CSys_String kMaterialsFolder;
    CSys_String kEntityFolder;
    CSys_String kAttachmentFolder;
    unsigned long dwNumMaterials;
    TPArray<CConvertPart, 128> kParts;
};
