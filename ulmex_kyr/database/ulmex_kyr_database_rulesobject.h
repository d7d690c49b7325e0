// Stand-in until the rules object lands: the mix-in that gives an object
// the rules it works with (a pointer, not owned; null after construction).
#pragma once

#include "ulmex_kyr_api.h"

class CDataBase_Rules;

class ULMEX_KYR_API CDataBase_Rules_Object
{
public:
    CDataBase_Rules_Object() : lpRules(nullptr) {}
    ~CDataBase_Rules_Object() {}

    CDataBase_Rules* GetRules() const { return lpRules; }
    Result SetRules(CDataBase_Rules* lpValue)
    {
        lpRules = lpValue;
        return Res_Ok;
    }

private:
    CDataBase_Rules* lpRules;
};
