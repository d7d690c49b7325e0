// The number readers of node inputs.
#include "ulmex_kyr_scripting_readers.h"

#include "ulmex_kyr_scripting_values.h"

// Reads a node input as an int, a float or a vector by probing the object's type one
// GetScriptObject call at a time and letting the first match convert itself. The conversions live
// in the value classes, so the three readers differ only in the getter they call, and a further
// number type would need a probe in each of them.
int GetParameter_Int(CEngine_ScriptExecutionData& kData, unsigned long dwParam, int iDefault)
{
    if (CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, dwParam))
        return lpInt->GetInt();
    // GetInt floors instead of cutting towards zero: a Float of -1.5 gives -2, not -1.
    if (CScript_Float* lpFloat = GetScriptObject<CScript_Float>(kData, dwParam))
        return lpFloat->GetInt();
    if (CScript_FloatInterval* lpInterval = GetScriptObject<CScript_FloatInterval>(kData, dwParam))
        return lpInterval->GetInt();
    return iDefault;
}

float GetParameter_Float(CEngine_ScriptExecutionData& kData, unsigned long dwParam, float fDefault)
{
    if (CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, dwParam))
        return lpInt->GetFloat();
    if (CScript_Float* lpFloat = GetScriptObject<CScript_Float>(kData, dwParam))
        return lpFloat->GetFloat();
    if (CScript_FloatInterval* lpInterval = GetScriptObject<CScript_FloatInterval>(kData, dwParam))
        return lpInterval->GetFloat();
    return fDefault;
}

CMath_Vector3 GetParameter_Vector3(CEngine_ScriptExecutionData& kData, unsigned long dwParam,
                                   const CMath_Vector3& kDefault)
{
    if (CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, dwParam))
        return lpInt->GetVector3();
    if (CScript_Float* lpFloat = GetScriptObject<CScript_Float>(kData, dwParam))
        return lpFloat->GetVector3();
    if (CScript_FloatInterval* lpInterval = GetScriptObject<CScript_FloatInterval>(kData, dwParam))
        return lpInterval->GetVector3();
    return kDefault;
}
