// The SDK object: parameters, scenes, height fields and meshes, the entry
// points and the failure hooks.
#include "physics_internal.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

namespace nxdetail
{
// Fallback stream for reports that come without one of their own. It holds the last non-null
// stream given to a CNxSdk; the pointer is borrowed, so this code never deletes it.
static NxUserOutputStream* gpLastOutput = nullptr;

btTransform ToBt(const NxMat34& m)
{
    // btMatrix3x3 takes its nine values row by row, the same layout as NxMat33, so nothing is
    // transposed.
    btMatrix3x3 kBasis(m.M.m[0][0], m.M.m[0][1], m.M.m[0][2], m.M.m[1][0], m.M.m[1][1], m.M.m[1][2], m.M.m[2][0],
                       m.M.m[2][1], m.M.m[2][2]);
    return btTransform(kBasis, ToBt(m.t));
}

NxMat34 ToNx(const btTransform& t)
{
    NxMat34 m;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.M.m[r][c] = b[r][c];
    m.t = ToNx(t.getOrigin());
    return m;
}

bool IsFinite(float f) { return std::isfinite(f); }
bool IsFinite(const NxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const NxMat34& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.M.m[r][c]))
                return false;
    return IsFinite(m.t);
}

NxUserOutputStream* DefaultOutput() { return gpLastOutput; }

void Report(NxUserOutputStream* lpStream, NxErrorCode eCode, const char* lpMessage, const char* lpFile, int iLine)
{
    // With neither a given stream nor a fallback, the message is dropped silently.
    if (!lpStream)
        lpStream = gpLastOutput;
    if (lpStream)
        lpStream->reportError(eCode, lpMessage, lpFile, iLine);
}

CNxSdk::CNxSdk(NxUserOutputStream* lpStream) : lpOutput(lpStream)
{
    fParams[NX_SKIN_WIDTH] = 0.025f;
    if (lpStream)
        gpLastOutput = lpStream;
}

CNxSdk::~CNxSdk()
{
    // Calls DeleteScene rather than releaseScene, which would erase from kScenes while this loop
    // iterates over it. The fallback stream is still set while the scenes go.
    for (NxScene* lpScene : kScenes)
        DeleteScene(lpScene);
    // Cleared only if it is still this SDK's stream; one set by a later SDK stays in use.
    if (gpLastOutput == lpOutput)
        gpLastOutput = nullptr;
}

bool CNxSdk::setParameter(NxParameter parameter, NxReal value)
{
    // The range test protects the array index. Numbers without an enumerator, such as 5, are
    // accepted and stored; NaN and infinities are refused.
    if (parameter < 0 || parameter >= NX_PARAMS_NUM_VALUES || !IsFinite(value))
    {
        Report(lpOutput, NXE_INVALID_PARAMETER, "setParameter: no such parameter or not a number", __FILE__, __LINE__);
        return false;
    }
    fParams[parameter] = value;
    return true;
}

NxReal CNxSdk::getParameter(NxParameter parameter) const
{
    // An out-of-range number gives 0 without a report, so it looks the same as a stored 0.
    return parameter >= 0 && parameter < NX_PARAMS_NUM_VALUES ? fParams[parameter] : 0.0f;
}

NxScene* CNxSdk::createScene(const NxSceneDesc& desc)
{
    if (NxGetFailHooks().step == NX_FAIL_SCENE)
        return nullptr;
    if (!IsFinite(desc.gravity))
    {
        Report(lpOutput, NXE_INVALID_PARAMETER, "createScene: gravity is not finite", __FILE__, __LINE__);
        return nullptr;
    }
    NxScene* lpScene = NewScene(this, desc);
    if (lpScene)
        kScenes.push_back(lpScene);
    return lpScene;
}

void CNxSdk::releaseScene(NxScene& scene)
{
    NxScene* lpScene = &scene;
    for (size_t i = 0; i < kScenes.size(); ++i)
        if (kScenes[i] == lpScene)
        {
            // The entry leaves the list before the scene is deleted, so the destructor cannot
            // delete it again. A scene that this SDK does not list is ignored.
            kScenes.erase(kScenes.begin() + static_cast<long>(i));
            DeleteScene(lpScene);
            return;
        }
}

NxHeightField* CNxSdk::createHeightField(const NxHeightFieldDesc& desc)
{
    if (NxGetFailHooks().step == NX_FAIL_HEIGHTFIELD)
        return nullptr;
    // The upper limits cap a field at 16384 * 16384 = 268435456 samples.
    if (desc.nbRows < 2 || desc.nbColumns < 2 || !desc.samples || desc.sampleStride < 4 ||
        desc.format != NX_HF_S16_TM || desc.nbRows > 16384 || desc.nbColumns > 16384)
    {
        Report(lpOutput, NXE_INVALID_PARAMETER, "createHeightField: needs at least 2 x 2 S16 samples", __FILE__,
               __LINE__);
        return nullptr;
    }
    CNxHeightField* lpField = new (std::nothrow) CNxHeightField;
    if (!lpField)
        return nullptr;
    lpField->dwRows = desc.nbRows;
    lpField->dwColumns = desc.nbColumns;
    lpField->kSamples.resize(static_cast<size_t>(desc.nbRows) * desc.nbColumns);
    const unsigned char* lpBytes = static_cast<const unsigned char*>(desc.samples);
    for (size_t i = 0; i < lpField->kSamples.size(); ++i)
    {
        short iHeight;
        // Copies the first two bytes of each sample: with a stride of 4, sample 5 is read from
        // byte 20. memcpy is used because the caller's pointer and stride need not be aligned for
        // a short. The caller's buffer is not needed after the call.
        std::memcpy(&iHeight, lpBytes + i * desc.sampleStride, 2);
        lpField->kSamples[i] = iHeight;
    }
    return lpField;
}

NxTriangleMesh* CNxSdk::createTriangleMesh(const NxStream& stream)
{
    CNxTriangleMesh* lpMesh = new (std::nothrow) CNxTriangleMesh;
    if (!lpMesh)
        return nullptr;
    if (!ReadCookedMesh(stream, CookedMeshTriangles, lpMesh->kPoints, lpMesh->kIndices, lpOutput))
    {
        // Runs the destructor before lpArray and lpShape are assigned here, so both must start out
        // null.
        delete lpMesh;
        return nullptr;
    }
    // Bullet keeps these pointers instead of copying the data, so kPoints and kIndices must not be
    // resized while the mesh lives. Counts are in triples and strides in bytes: 36 indices make 12
    // triangles, 24 floats make 8 vertices.
    lpMesh->lpArray = new btTriangleIndexVertexArray(
        static_cast<int>(lpMesh->kIndices.size() / 3), lpMesh->kIndices.data(), 3 * sizeof(int),
        static_cast<int>(lpMesh->kPoints.size() / 3), lpMesh->kPoints.data(), 3 * sizeof(float));
    // The shape builds its tree from the array here, so the array must already be filled. The flag
    // turns on quantized bounds, which take less memory.
    lpMesh->lpShape = new btBvhTriangleMeshShape(lpMesh->lpArray, true);
    return lpMesh;
}

CNxTriangleMesh::~CNxTriangleMesh()
{
    // The shape refers to the array, so it goes first.
    delete lpShape;
    delete lpArray;
}

NxConvexMesh* CNxSdk::createConvexMesh(const NxStream& stream)
{
    CNxConvexMesh* lpMesh = new (std::nothrow) CNxConvexMesh;
    if (!lpMesh)
        return nullptr;
    if (!ReadCookedMesh(stream, CookedMeshConvex, lpMesh->kPoints, lpMesh->kIndices, lpOutput))
    {
        delete lpMesh;
        return nullptr;
    }
    lpMesh->fVolume = HullVolume(lpMesh->kPoints, lpMesh->kIndices);
    return lpMesh;
}

// Empty, or 8-4-4-4-12 hexadecimal digits.
static bool IsValidAppGuid(const char* lpGuid)
{
    if (!lpGuid || !*lpGuid)
        return true;
    // Fixing the length first keeps the loop's indexes inside the text.
    if (std::strlen(lpGuid) != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        // Zero-based dash places: 8 digits, then a dash at 8, then 4 digits and a dash each time,
        // giving 13, 18 and 23. The last 12 digits fill 24 to 35.
        bool bDash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because isxdigit is undefined for negative char values.
        if (bDash ? lpGuid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(lpGuid[i])))
            return false;
    }
    return true;
}
} // namespace nxdetail

using namespace nxdetail;

NxFailHooks& NxGetFailHooks()
{
    // Built on the first call and shared from then on, so a step set through the reference stays
    // in force until it is reset.
    static NxFailHooks kHooks;
    return kHooks;
}

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 version, NxUserAllocatorDefault*, NxUserOutputStream* output,
                                 const NxPhysicsSDKDesc&, NxSDKCreateError* errorCode, const char* appGuid)
{
    NxSDKCreateError eCode = NXCE_NO_ERROR;
    // The first failing check decides the code: hook, then version, then GUID. A hook whose
    // sdkError is NXCE_NO_ERROR skips the other two checks and lets creation go ahead.
    if (NxGetFailHooks().step == NX_FAIL_SDK)
        eCode = NxGetFailHooks().sdkError;
    else if (version != NX_PHYSICS_SDK_VERSION)
        eCode = NXCE_WRONG_VERSION;
    else if (!IsValidAppGuid(appGuid))
        eCode = NXCE_DESCRIPTOR_INVALID;
    CNxSdk* lpSdk = nullptr;
    if (eCode == NXCE_NO_ERROR)
    {
        lpSdk = new (std::nothrow) CNxSdk(output);
        // A failed allocation is answered with the same code as the hook's default.
        if (!lpSdk)
            eCode = NXCE_PHYSX_NOT_FOUND;
    }
    if (errorCode)
        *errorCode = eCode;
    return lpSdk;
}

// The interface's destructor is protected, so the delete goes through the concrete class. Scenes
// still listed are deleted with the SDK; null does nothing.
void NxReleasePhysicsSDK(NxPhysicsSDK* sdk) { delete static_cast<CNxSdk*>(sdk); }
