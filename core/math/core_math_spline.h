// CMath_TCBSpline: a key list evaluated with the tension-continuity-bias
// spline of core_math_curve.h.
#pragma once

#include "core_math_curve.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

// Nodes are kept in the order of rising time; the spline does not sort them.
class CORE_API CMath_TCBSpline
{
public:
    struct SNode
    {
        float fTime;
        float fValue;
        float fTension;
        float fContinuity;
        float fBias;
    };

    CMath_TCBSpline() {}
    ~CMath_TCBSpline() { Destroy(); }

    TArray<SNode>* GetData() { return &kNodes; }

    // 0 with no node, node 0's value with one; 0 outside [first, last).
    Result GetValue(float t, float& fValue);
    float GetValue(float t);
    // Segment i (clamped to the nodes) at the parameter s; needs one node.
    float GetRelativeValue(unsigned long i, float s);
    Result Destroy();

    // One "addnode:" line per node with its five floats.
    Result Save(CFile_Saver* lpSaver);
    Result Load(CFile_Parser* lpParser);

private:
    TArray<SNode> kNodes;
};
