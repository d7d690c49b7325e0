// The temporary-entity nodes of the world group: short-lived dynamic
// entities put into the running level by scripts (a flash at the player,
// debris launched with a velocity, a marker over a creature emitter), the
// pillar debris generator and the fixed physics box.
//
// The world group registers them among its own nodes, in its order, through
// RegisterTemporaryEntityNode. The pillar generator's pieces are open to the
// tests and the benchmark: the entity graph text of one fragment and the
// fragments' offsets from the base point.
#pragma once

#include "ulmex_kyr_scripting.h"

#include "core_file_parser.h"
#include "core_math_vector.h"

enum
{
    Pillar_NumFragments = 50,
    Pillar_LinesPerFragment = 149,
};

// The declaration of the temporary-entity node of that name, handed to the
// runtime and the palette as RegisterScriptSystemFunction does; Res_Error
// for a name that is none of the nine.
ULMEX_KYR_SCRIPTING_API Result RegisterTemporaryEntityNode(const wchar_t* lpName, CEngine_ScriptSystem& kSystem,
                                                           CGui_ScriptEditor* lpEditor, int bRegister);

// The position of fragment k (1 ... 50) from the base point; (0, 0, 0) for
// any other k.
ULMEX_KYR_SCRIPTING_API CMath_Vector3 Pillar_GetFragmentOffset(unsigned long k);
// The part name "Box02_Part_<k>" into the buffer (at most dwSize - 1
// characters). Res_Error without a buffer.
ULMEX_KYR_SCRIPTING_API Result Pillar_GetPartName(unsigned long k, wchar_t* lpBuffer, unsigned long dwSize);
// Appends the 149 lines of fragment k's entity graph to the parser, one
// Write each (UTF-16, CR LF; the first Write of an empty parser puts the
// byte-order mark first): a scene root, an entity at the origin with unit
// axes linked to it and a mesh of the fragment's pillar model linked to the
// entity. Res_Ok.
ULMEX_KYR_SCRIPTING_API Result Pillar_WriteFragmentGraph(CFile_Parser& kParser, unsigned long k);
