// The ASE reader of the scene's other objects: lights, cameras, helpers,
// shapes and the IK joint of a geometry object.
#include "ulmex_tools_ase.h"

#include "ulmex_tools_ase_lines.h"

using namespace AseLines;

// Each reader pulls lines from the shared parser until its own block closes, storing known
// keywords in members and handing nested blocks to a member or a new list element. The parser
// position is what ties the readers together: a nested Load consumes its own closing brace, so the
// caller's loop resumes with the line after it. Every line runs through all tests of its loop, not
// an else chain. Take moves the cursor to the arguments, while Is leaves the line as it stands.
// These readers return Res_Ok whatever the block held.
typedef CFileFormat_Ase Ase;

namespace
{
// A new element reads the block; one whose list cannot grow reads nothing,
// and the block's lines then fall to the caller.
template <class T> void LoadAdded(TPArray<T, 128>& kList, CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (T* lpItem = kList.Add())
        lpItem->Load(lpParser, lpCallback);
}
} // namespace

// Nested blocks load into single members here, so a second *LIGHT_SETTINGS block reads over the
// first, whereas CASECamera::Load adds an element per block. Members whose keyword does not occur
// keep the value they had before the call.
Result Ase::CASELight::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        // The stored number is the word's position in lpTypeNames, so reordering that table
        // changes what dwType means.
        if (kLine.Take(L"*LIGHT_TYPE"))
            ReadWord(kLine, lpTypeNames, dwType);
        if (kLine.Is(L"*NODE_TM"))
            Node.Load(lpParser, lpCallback);
        // Only the word Off clears the flag; any other text after the keyword stores 1.
        if (kLine.Take(L"*LIGHT_SHADOWS"))
            bShadows = RecognizeWord(L"Off", kLine.lpArg) ? 0 : 1;
        if (kLine.Take(L"*LIGHT_USELIGHT"))
            ReadInt(kLine, dwUseLight);
        if (kLine.Take(L"*LIGHT_SPOTSHAPE"))
            ReadWord(kLine, lpSpotShapeNames, dwSpotShape);
        if (kLine.Is(L"*LIGHT_SETTINGS"))
            Settings.Load(lpParser, lpCallback);
        if (kLine.Is(L"*TM_ANIMATION"))
            Animation.Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

Result Ase::CASELightSettings::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*TIMEVALUE"))
            ReadInt(kLine, dwTimeValue);
        if (kLine.Take(L"*LIGHT_COLOR"))
        {
            float* const lpValues[] = {&cColor.r, &cColor.g, &cColor.b};
            // One scan fills the channels in order and stops at the first failure: "1.0 0.5 x"
            // sets r and g and leaves b as it was.
            ScanFloats(kLine, lpValues, 3);
        }
        if (kLine.Take(L"*LIGHT_INTENS"))
            ReadFloat(kLine, fIntensity);
        if (kLine.Take(L"*LIGHT_ASPECT"))
            ReadFloat(kLine, fAspect);
        if (kLine.Take(L"*LIGHT_TDIST"))
            ReadFloat(kLine, fTDist);
        if (kLine.Take(L"*LIGHT_MAPBIAS"))
            ReadFloat(kLine, fMapBias);
        if (kLine.Take(L"*LIGHT_MAPRANGE"))
            ReadFloat(kLine, fMapRange);
        if (kLine.Take(L"*LIGHT_MAPSIZE"))
            ReadFloat(kLine, fMapSize);
        if (kLine.Take(L"*LIGHT_RAYBIAS"))
            ReadFloat(kLine, fRayBias);
    }
    return Res_Ok;
}

Result Ase::CASECamera::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The reset makes a block without a *CAMERA_TYPE line end as Type_Unknown instead of keeping
    // the type of an earlier load.
    dwType = Type_Unknown;
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*CAMERA_TYPE"))
        {
            // A text that matches neither name leaves dwType as it stands, so an unknown type
            // needs no branch of its own.
            if (CompareStrings(kLine.lpArg, L"Target"))
                dwType = Type_Target;
            else if (CompareStrings(kLine.lpArg, L"Free"))
                dwType = Type_Free;
        }
        // Each of these headers adds its own element, so two *CAMERA_SETTINGS blocks give two
        // entries in apSettings.
        if (kLine.Is(L"*NODE_TM"))
            LoadAdded(apNodes, lpParser, lpCallback);
        if (kLine.Is(L"*CAMERA_SETTINGS"))
            LoadAdded(apSettings, lpParser, lpCallback);
        if (kLine.Is(L"*TM_ANIMATION"))
            LoadAdded(apAnimations, lpParser, lpCallback);
    }
    return Res_Ok;
}

// Fills one element of the camera's settings list; dwTimeValue is kept beside the values it was
// read with.
Result Ase::CASECameraSettings::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*TIMEVALUE"))
            ReadInt(kLine, dwTimeValue);
        if (kLine.Take(L"*CAMERA_NEAR"))
            ReadFloat(kLine, fNear);
        if (kLine.Take(L"*CAMERA_FAR"))
            ReadFloat(kLine, fFar);
        if (kLine.Take(L"*CAMERA_FOV"))
            ReadFloat(kLine, fFOV);
        if (kLine.Take(L"*CAMERA_TDIST"))
            ReadFloat(kLine, fTDist);
    }
    return Res_Ok;
}

// "*NODE_PARENT" and key tracks are not helper keywords.
Result Ase::CASEHelper::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    SLine kLine;
    // Nested blocks other than *NODE_TM are not entered: their lines pass through the tests below,
    // and their closing brace ends this loop.
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*HELPER_CLASS"))
            strClass = kLine.lpArg;
        if (kLine.Is(L"*NODE_TM"))
            Node.Load(lpParser, lpCallback);
        if (kLine.Take(L"*BOUNDINGBOX_MIN"))
            ScanVector(kLine, vBoundingBoxMin);
        if (kLine.Take(L"*BOUNDINGBOX_MAX"))
            ScanVector(kLine, vBoundingBoxMax);
    }
    return Res_Ok;
}

Result Ase::CASEShapeObject::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*NODE_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*NODE_PARENT"))
            strParent = kLine.lpArg;
        if (kLine.Is(L"*NODE_TM"))
            Node.Load(lpParser, lpCallback);
        if (kLine.Is(L"*TM_ANIMATION"))
            Animation.Load(lpParser, lpCallback);
        // Append returns null when the list cannot grow. The line block is then not entered, and
        // its closing brace ends the shape's own loop.
        if (kLine.Is(L"*SHAPE_LINE"))
            if (CASEShapeLine* lpLine = Append(aLines))
                lpLine->Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

Result Ase::CASEShapeLine::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        // The keyword alone carries the meaning, so no argument is read.
        if (kLine.Is(L"*SHAPE_CLOSED"))
            dwType = 0;
        if (kLine.Take(L"*SHAPE_VERTEX_KNOT"))
        {
            // The first Drop, inside Take, removed the keyword; this one removes the knot's
            // number. "*SHAPE_VERTEX_KNOT 4 1.0 2.0 3.0" thus leaves "1.0 2.0 3.0" for ReadVector.
            // The number 4 is not stored, so a point's place in aVertices follows the order of the
            // lines.
            kLine.Drop();
            if (CMath_Vector3* lpPoint = Append(aVertices))
                ReadVector(kLine, *lpPoint);
        }
    }
    return Res_Ok;
}

// An index of 3 or more (compared unsigned) leaves the joint info unchanged.
Result Ase::CASEIKJoint::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Pairs a keyword with the integer member it fills. Pointers to members are not bound to one
    // joint, so a single static table serves all of them; a new integer keyword needs only a new
    // row.
    struct SIntSlot
    {
        const wchar_t* lpKeyword;
        unsigned long CASEIKJoint::*lpMember;
    };
    static const SIntSlot kSlots[] = {
        {L"*IK_DOF", &CASEIKJoint::dwDOF},
        {L"*IK_XACTIVE", &CASEIKJoint::dwXActive},
        {L"*IK_YACTIVE", &CASEIKJoint::dwYActive},
        {L"*IK_ZACTIVE", &CASEIKJoint::dwZActive},
        {L"*IK_XLIMITED", &CASEIKJoint::dwXLimited},
        {L"*IK_YLIMITED", &CASEIKJoint::dwYLimited},
        {L"*IK_ZLIMITED", &CASEIKJoint::dwZLimited},
        {L"*IK_XEASE", &CASEIKJoint::dwXEase},
        {L"*IK_YEASE", &CASEIKJoint::dwYEase},
        {L"*IK_ZEASE", &CASEIKJoint::dwZEase},
        {L"*IK_LIMITEXACT", &CASEIKJoint::dwLimitExact},
    };
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*IK_TYPE"))
            ReadWord(kLine, lpTypeNames, dwType);
        for (const SIntSlot& kSlot : kSlots)
            if (kLine.Take(kSlot.lpKeyword))
                ReadInt(kLine, this->*kSlot.lpMember);
        if (kLine.Take(L"*IK_JOINTINFO"))
        {
            // "*IK_JOINTINFO 1 0.5 0 2" gives index 1 and stores (0.5, 0, 2) in vJointInfo[1]. An
            // unreadable index counts as 0, and "-1" wraps to the largest unsigned value, which
            // the range test below rejects.
            unsigned long dwIndex = ReadIndex(kLine);
            kLine.Drop();
            if (dwIndex < 3)
                ScanVector(kLine, vJointInfo[dwIndex]);
        }
    }
    return Res_Ok;
}
