// The system's bookkeeping: handles and the ordered purge, NaN guards,
// creation failures, the error stream's lines, the report and the cloth grid.
#include "ulmex_physics_test_world.h"

#include "core_test_files.h"
#include "core_test_log.h"

#include <cstdlib>
#include <string>

using namespace physicstest;

namespace
{
// Makes one creation step of the layer fail for the life of the object.
class CFailStep
{
public:
    // The hooks are shared state reached by reference, so a step set here affects code that runs
    // while the object lives. The tests put it in a narrow block around the one call that should
    // fail, and later calls in the same test then run normally.
    CFailStep(NxFailStep eStep, NxSDKCreateError eCode = NXCE_PHYSX_NOT_FOUND)
    {
        Physics_GetFailHooks().step = eStep;
        Physics_GetFailHooks().sdkError = eCode;
    }
    // Resets the hooks to their defaults, not to what they held before. Two nested objects would
    // therefore not work: the end of the inner one would also clear the outer one's step.
    ~CFailStep() { Physics_GetFailHooks() = NxFailHooks(); }
};

// Counts matches by resuming the search one character after the last hit, so overlapping hits
// count too: "aa" in "aaa" gives 2. The exact counts let a test notice a line written twice, which
// a plain find would miss.
int CountOf(const std::wstring& kText, const std::wstring& kPart)
{
    int n = 0;
    for (size_t i = kText.find(kPart); i != std::wstring::npos; i = kText.find(kPart, i + 1))
        ++n;
    return n;
}
} // namespace

TEST(PhysicsHandles, CountsPurgeAndNaNGuards)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    CPhysics_System& s = kWorld.kSystem;
    PhysicsHandle a, b, c;
    s.AddActor(a, CMath_Vector3(0, 0, 0));
    s.AddActor(b, CMath_Vector3(1, 0, 0));
    s.AddActor(c, CMath_Vector3(2, 0, 0));
    // Raw pointers let the test look at an actor whose handle has let go of it. They may be read
    // just until the MoveTime that purges the dead actor, so the IsAlive checks below come before
    // that step.
    CPhysics_Actor* lpB = b;
    CPhysics_Actor* lpC = c;
    {
        PhysicsHandle kCopy;
        // Reference count through this block: 1 before, 2 after the copy, still 2 after the
        // self-assignment, 1 after a.Destroy(), 2 after a is refilled, and 1 again when kCopy
        // leaves scope.
        kCopy = a;
        kCopy = kCopy; // self-assignment changes nothing
        EXPECT_EQ(a->GetRefCount(), 2);
        a.Destroy();
        EXPECT_EQ(kCopy->IsAlive(), 1); // one reference left
        // Must happen before kCopy goes out of scope. Otherwise the count would reach zero here
        // and the rest of the test would have no actor in a.
        a = kCopy;
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    b.Destroy();
    EXPECT_EQ(lpB->IsAlive(), 0);
    ASSERT_EQ(s.GetNumActors(), 3u); // still there until the next step
    EXPECT_EQ(s.MoveTime(Tick, 1, 1), Res_Ok);
    ASSERT_EQ(s.GetNumActors(), 2u);
    // The three actors were a, b, c. With b purged, c moves down from index 2 to index 1, and
    // index 5 is past the end, which yields null and not a failure.
    EXPECT_EQ(s.GetActor(1), lpC); // order kept
    EXPECT_EQ(s.GetActor(5), nullptr);

    // AddActor releases what the handle held.
    s.AddActor(c, CMath_Vector3(3, 0, 0));
    EXPECT_EQ(lpC->IsAlive(), 0);
    s.MoveTime(Tick, 1, 1);
    EXPECT_EQ(s.GetNumActors(), 2u);

    // Shape list edges and velocities.
    EXPECT_EQ(a->Create(0), Res_Error); // no shapes
    a->AddSphere(CMath_Vector3(0, 0, 0), 2.0f);
    a->AddBox(CMath_Vector3(0, 0, 0), 1, 2, 3);
    // Two shapes exist, at indexes 0 and 1. An index past them gives a marker value for the type
    // and zeros for dimensions, so callers can ask without checking the count first.
    EXPECT_EQ(a->GetShapeType(5), 0xFFFFFFFFu);
    EXPECT_EQ(a->GetBoxShapeDimensions(1).z, 3.0f);
    EXPECT_EQ(a->GetCapsuleShapeDimensions(7).x, 0.0f);
    float fNaN = std::nanf(""), fInf = HUGE_VALF;
    // There is no SDK actor to take a velocity before Create, so the call is refused. The same
    // call succeeds at the end of the next lines, where the NaN and infinite components become 0
    // and the valid 2.0 is kept.
    EXPECT_EQ(a->SetLinearVelocity(CMath_Vector3(fNaN, 2.0f, fInf)), Res_Error); // not created
    ASSERT_EQ(a->Create(0), Res_Ok);
    // The sphere was added at x = 0 with radius 2, and 0 - 2 / 2 = -1. Code that compares shape
    // positions with the ones it passed in has to allow for this.
    EXPECT_EQ(a->GetNxActor()->getShapes()[0]->getLocalPosition().x, -1.0f); // the sphere's half-radius shift
    EXPECT_EQ(a->GetNxActor()->getShapes()[0]->getGroup(), PhysicsGroup_Dynamic);
    EXPECT_EQ(a->SetLinearVelocity(CMath_Vector3(fNaN, 2.0f, fInf)), Res_Ok);
    NxVec3 v = a->GetNxActor()->getLinearVelocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
    a->SetUserData(&v);
    // Lets the actor leave its creation pose with an upward velocity of 2. Without this step the
    // pose check after Enable would pass even if nothing had been restored.
    s.MoveTime(0.5f, 1, 1);
    a->Disable();
    // A second Disable is an error because the actor is already disabled. The Disable and Enable
    // pair also drops the user data and the velocity, so a caller that needs them must set them
    // again.
    EXPECT_EQ(a->Disable(), Res_Error);
    EXPECT_EQ(a->Enable(), Res_Ok);
    EXPECT_EQ(a->GetUserData(), nullptr);
    EXPECT_EQ(a->GetActorGlobalPosition().y, 0.0f); // back at the creation pose
    EXPECT_EQ(a->GetNxActor()->getLinearVelocity().y, 0.0f);
}

TEST(PhysicsHandles, ControllersAndSceneCleanup)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    CPhysics_System& s = kWorld.kSystem;
    kWorld.Floor();
    PhysicsControllerHandle h1, h2;
    ASSERT_EQ(s.AddController(h1, CMath_Vector3(0, 1.02f, 0), 0.5f, 1.0f, s.GetControllerHitReportClass()), Res_Ok);
    h2 = h1;
    h1->SetLinearVelocity(CMath_Vector3(1.0f, 2.0f, 3.0f));
    CMath_Vector3 p0 = h1->GetPosition();
    s.MoveTime(Tick, 1, 1);
    CMath_Vector3 p1 = h1->GetPosition();
    // The limits are velocity times 0.016: 1, 2 and 3 give 0.016, 0.032 and 0.048. They are upper
    // bounds, since contact may shorten the move, and 1e-5 covers float rounding.
    EXPECT_LE(std::fabs(p1.x - p0.x), 0.016f + 1e-5f);
    EXPECT_LE(std::fabs(p1.y - p0.y), 0.032f + 1e-5f);
    EXPECT_LE(std::fabs(p1.z - p0.z), 0.048f + 1e-5f);
    // Overflow to infinity leaves 0; a NaN velocity stops the controller.
    h1->SetLinearVelocity(CMath_Vector3(3e38f, 0.0f, 0.0f));
    // 3e38 + 3e38 exceeds the largest float, about 3.4e38, so x becomes infinite and is replaced
    // by 0. The components are treated separately here: y still ends at 0 + 1 = 1.
    h1->AddLinearVelocity(CMath_Vector3(3e38f, 1.0f, 0.0f));
    EXPECT_EQ(h1->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(h1->GetLinearVelocity().y, 1.0f);
    h1->AddLinearVelocity(CMath_Vector3(std::nanf(""), 0.0f, 0.0f));
    EXPECT_EQ(h1->GetLinearVelocity().x, 0.0f);

    h1.Destroy();
    s.MoveTime(Tick, 1, 1);
    EXPECT_EQ(s.GetNumControllers(), 1u); // h2 still holds it
    // The last reference goes here, yet the controller stays in the list until the next step, just
    // as actors do. Removal is tied to MoveTime and not to the handle.
    h2.Destroy();
    EXPECT_EQ(s.GetNumControllers(), 1u);
    s.MoveTime(Tick, 1, 1);
    EXPECT_EQ(s.GetNumControllers(), 0u);

    // Handles that outlive CleanScene and Destroy are empty.
    PhysicsHandle kActor;
    s.CreateCube(kActor, CMath_Vector3(0, 3, 0), 0.5f, nullptr, 0);
    PhysicsControllerHandle kController;
    s.AddController(kController, CMath_Vector3(4, 1.02f, 0), 0.5f, 1.0f, nullptr);
    // CleanScene empties actor handles but leaves controller handles valid; those are emptied by
    // Destroy. The checks on both sides of Destroy hold this difference in place.
    s.CleanScene();
    EXPECT_EQ(kActor.IsValid(), 0);
    EXPECT_EQ(kController.IsValid(), 1);
    s.Destroy();
    EXPECT_EQ(kController.IsValid(), 0);
    // Destroying an already empty handle succeeds, so owners can release their handles after the
    // system has gone.
    EXPECT_EQ(kActor.Destroy(), Res_Ok);
    EXPECT_EQ(s.MoveTime(Tick, 1, 1), Res_Error); // no scene
}

TEST(PhysicsHandles, TerrainAndShapeSizesAreChecked)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    logtest::CScratchLog kLog(ScratchPath(L"physics_refusals_test.htm").c_str());
    CPhysics_System& s = kWorld.kSystem;
    TMatrix<unsigned short> kSmall;
    // One row short of the 2 x 2 minimum in one direction although it has four heights, so the
    // check must look at both dimensions and not at the total.
    kSmall.Create(1, 4);
    EXPECT_EQ(s.CreateTerrain(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1), &kSmall), Res_Error);
    EXPECT_EQ(s.IsTerrainCreated(), 0);
    TMatrix<unsigned short> kTwo;
    kTwo.Create(2, 2);
    // Visits (0,0), (1,0), (0,1) and (1,1), which makes the terrain flat at height 0 for the ray
    // below.
    for (unsigned long i = 0; i < 4; ++i)
        *kTwo.GetData(i % 2, i / 2) = 0;
    EXPECT_EQ(s.CreateTerrain(CMath_Vector3(0, 0, 0), CMath_Vector3(5, 1, 7), &kTwo), Res_Ok);
    EXPECT_EQ(s.CreateTerrain(CMath_Vector3(0, 0, 0), CMath_Vector3(5, 1, 7), &kTwo), Res_Ok); // replaces
    // One actor after two successful creations shows that the second call removed the first
    // terrain and did not stack another on top of it.
    EXPECT_EQ(s.GetScene()->getNbActors(), 1u);
    // The ray starts at height 5 above flat ground, so the distance is 5. Its point lies just
    // inside the far corner (5, 7), which proves that a 2 x 2 map spans the full size and that x
    // and z are not swapped: z = 6.99 would miss a terrain 5 deep.
    EXPECT_NEAR(s.Raycast(CMath_Vector3(4.99f, 5.0f, 6.99f), CMath_Vector3(0, -1, 0), 10.0f), 5.0f, 1e-3f);

    struct SCase
    {
        CMath_Vector3 vPosition;
        float a, b, c;
    } kBad[] = {{CMath_Vector3(0, 0, 0), 0.0f, 1.0f, 1.0f},
                {CMath_Vector3(0, 0, 0), -1.0f, 1.0f, 1.0f},
                {CMath_Vector3(0, 0, 0), 1.0f, std::nanf(""), 1.0f},
                {CMath_Vector3(0, HUGE_VALF, 0), 1.0f, 1.0f, 1.0f}};
    // AddBox itself is not where the test expects the refusal; bad values surface as an error from
    // Create, and the actor stays uncreated.
    for (const SCase& k : kBad)
    {
        PhysicsHandle h;
        s.AddActor(h, CMath_Vector3(0, 0, 0));
        h->AddBox(k.vPosition, k.a, k.b, k.c);
        EXPECT_EQ(h->Create(0), Res_Error);
        EXPECT_EQ(h->IsCreated(), 0);
    }
    PhysicsHandle kPose;
    s.AddActor(kPose, CMath_Vector3(std::nanf(""), 0, 0));
    kPose->AddSphere(CMath_Vector3(0, 0, 0), 1.0f);
    EXPECT_EQ(kPose->Create(1), Res_Error);
    // A triangle mesh needs a static actor.
    STriangleMesh* lpMesh = kWorld.kSystem.CreateTriangleMesh(
        kWorld.kFiles.WithBytes(L"ramp_dynamic.cooked", CookRamp(s.GetCooking(), 0, 0.3f, 2)).c_str());
    PhysicsHandle kMesh;
    s.AddActor(kMesh, CMath_Vector3(0, 0, 0));
    kMesh->AddMesh(CMath_Vector3(0, 0, 0), lpMesh);
    // The same actor object is refused as dynamic and then accepted as static, so a failed Create
    // leaves its shape list usable for another try.
    EXPECT_EQ(kMesh->Create(0), Res_Error);
    EXPECT_EQ(kMesh->Create(1), Res_Ok);
    std::wstring kText = kLog.Text();
    // Five are the four bad boxes plus the NaN pose; the single invalid operation is the dynamic
    // mesh. Adding a refused case above changes these totals.
    EXPECT_EQ(CountOf(kText, L"Physics: invalid parameter"), 5);
    EXPECT_EQ(CountOf(kText, L"Physics: invalid operation"), 1);
    EXPECT_NE(kText.find(L"at least 2 x 2"), std::wstring::npos);
}

TEST(PhysicsCreate, EveryFailureIsLogged)
{
    // The SDK rows vary the error code; the later rows fail at other steps and carry
    // NXCE_NO_ERROR. Code 3 is reached in the next test through a bad identifier, and 9 stands for
    // a value outside the known codes.
    struct SCase
    {
        NxFailStep eStep;
        NxSDKCreateError eCode;
        const wchar_t* lpText;
    } kCases[] = {
        {NX_FAIL_SDK, NXCE_PHYSX_NOT_FOUND, L"error 1: NXCE_PHYSX_NOT_FOUND"},
        {NX_FAIL_SDK, NXCE_WRONG_VERSION, L"error 2: NXCE_WRONG_VERSION"},
        {NX_FAIL_SDK, NXCE_CONNECTION_ERROR, L"error 4: NXCE_CONNECTION_ERROR"},
        {NX_FAIL_SDK, NXCE_RESET_ERROR, L"error 5: NXCE_RESET_ERROR"},
        {NX_FAIL_SDK, NXCE_IN_USE_ERROR, L"error 6: NXCE_IN_USE_ERROR"},
        {NX_FAIL_SDK, static_cast<NxSDKCreateError>(9), L"error 9: Unknown error"},
        {NX_FAIL_COOKING_LIB, NXCE_NO_ERROR, L"...failed to initialize nvidia cooking lib"},
        {NX_FAIL_COOKING_INIT, NXCE_NO_ERROR, L"...failed to initialize nvidia cooking"},
        {NX_FAIL_SCENE, NXCE_NO_ERROR, L"Physics::CPhysics_System(): failed to create physics scene"},
        {NX_FAIL_MANAGER, NXCE_NO_ERROR, L"Physics::CPhysics_System(): failed to create controller manager"},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.lpText)));
        logtest::CScratchLog kLog(ScratchPath(L"physics_create_test.htm").c_str());
        CPhysics_System kSystem;
        {
            CFailStep kFail(k.eStep, k.eCode);
            EXPECT_EQ(kSystem.Create(CMath_Vector3(0, -9.81f, 0)), Res_Error);
        }
        std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(k.lpText), std::wstring::npos);
        // This general line belongs to SDK failures alone, so it is compared in both directions:
        // present for those rows and absent for the others.
        bool bFirst =
            kText.find(L"Physics::CPhysics_System(): failed to initialize physics system") != std::wstring::npos;
        EXPECT_EQ(bFirst, k.eStep == NX_FAIL_SDK);
        // The text for this case is also the beginning of the "cooking lib" message, so finding it
        // would not tell the two failures apart. The absence of the longer text does.
        if (k.eStep == NX_FAIL_COOKING_INIT)
        {
            EXPECT_EQ(kText.find(L"cooking lib"), std::wstring::npos);
        }
        if (k.eStep == NX_FAIL_MANAGER)
        {
            EXPECT_NE(kText.find(L"::physics::create controller manager: 0x0"), std::wstring::npos);
        }
        // Runs after the fail step has been lifted, and shows that a system left half built by a
        // failed Create can still be destroyed.
        EXPECT_EQ(kSystem.Destroy(), Res_Ok);
    }
}

TEST(PhysicsCreate, ApplicationIdentifierAndRefusedObjects)
{
    {
        logtest::CScratchLog kLog(ScratchPath(L"physics_appid_test.htm").c_str());
        CPhysics_System kSystem;
        Physics_SetApplicationId("not-a-guid");
        EXPECT_EQ(kSystem.Create(CMath_Vector3(0, -9.81f, 0)), Res_Error);
        Physics_SetApplicationId("6f9619ff-8b86-d011-b42d-00c04fc964ff");
        // Create is retried on the same object, first after a failure and then after a success,
        // without a Destroy in between. Both retries have to work.
        EXPECT_EQ(kSystem.Create(CMath_Vector3(0, -9.81f, 0)), Res_Ok);
        // The identifier is not tied to one system, so setting it back to null also keeps the
        // earlier value from reaching the tests that follow.
        Physics_SetApplicationId(nullptr); // the settings file of the run folder
        EXPECT_EQ(kSystem.Create(CMath_Vector3(0, -9.81f, 0)), Res_Ok);
        std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(L"error 3: NXCE_DESCRIPTOR_INVALID"), std::wstring::npos);
        EXPECT_EQ(kText.find(L"no config\\physics.txt"), std::wstring::npos); // read from the run folder
    }
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    logtest::CScratchLog kLog(ScratchPath(L"physics_refused_test.htm").c_str());
    PhysicsControllerHandle kController;
    {
        CFailStep kFail(NX_FAIL_CONTROLLER);
        EXPECT_EQ(kWorld.kSystem.AddController(kController, CMath_Vector3(0, 1, 0), 0.5f, 1.0f, nullptr), Res_Error);
    }
    // A failed AddController still fills the handle, with a controller that is not created.
    // Callers must therefore test the result or IsCreated, since IsValid alone does not show the
    // failure.
    EXPECT_EQ(kController.IsValid(), 1);
    EXPECT_EQ(kController->IsCreated(), 0);
    PhysicsControllerHandle kBadSize;
    EXPECT_EQ(kWorld.kSystem.AddController(kBadSize, CMath_Vector3(0, 1, 0), -0.5f, 1.0f, nullptr), Res_Error);
    EXPECT_EQ(kBadSize->IsCreated(), 0);
    PhysicsHandle kCrowded;
    kWorld.kSystem.AddActor(kCrowded, CMath_Vector3(0, 0, 0));
    // Adds one box more than the limit, 65 against 64. As with bad sizes, the refusal comes from
    // Create.
    for (int i = 0; i < NxActorDesc::MaxShapes + 1; ++i)
        kCrowded->AddBox(CMath_Vector3(0, static_cast<float>(i), 0), 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(kCrowded->Create(1), Res_Error);
    EXPECT_EQ(kController->SetPosition(CMath_Vector3(1, 1, 1)), Res_Error);
    // The uncreated controllers and actor are still in the system at this point; the step has to
    // skip them and succeed.
    EXPECT_EQ(kWorld.kSystem.MoveTime(Tick, 1, 1), Res_Ok); // passed over
    PhysicsHandle kActor;
    TMatrix<unsigned short> kHeights;
    kHeights.Create(2, 2);
    {
        // One hook serves two paths here: the cube's own actor and the actor that would carry the
        // terrain. The block after it fails the height field instead, which gives a different log
        // line.
        CFailStep kFail(NX_FAIL_ACTOR);
        EXPECT_EQ(kWorld.kSystem.CreateCube(kActor, CMath_Vector3(0, 0, 0), 1.0f, nullptr, 1), Res_Error);
        EXPECT_EQ(kWorld.kSystem.CreateTerrain(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1), &kHeights), Res_Error);
    }
    {
        CFailStep kFail(NX_FAIL_HEIGHTFIELD);
        EXPECT_EQ(kWorld.kSystem.CreateTerrain(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1), &kHeights), Res_Error);
    }
    EXPECT_EQ(kActor->IsCreated(), 0);
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"failed to create controller 0x0"), std::wstring::npos);
    EXPECT_NE(kText.find(L"the terrain actor was refused"), std::wstring::npos);
    EXPECT_NE(kText.find(L"height field was refused"), std::wstring::npos);
    EXPECT_NE(kText.find(L"Physics: invalid parameter"), std::wstring::npos);  // the negative radius
    EXPECT_NE(kText.find(L"at most 64 shapes, not 65"), std::wstring::npos);
}

TEST(PhysicsErrorStream, OneKindLinePerCode)
{
    struct SCase
    {
        // Kept as an int so the table can hold 7, which has no kind of its own and must fall back
        // to the unknown error line.
        int iCode;
        const wchar_t* lpKind;
    } kCases[] = {{1, L"Physics: invalid parameter"}, {2, L"Physics: invalid operation"},
                  {3, L"Physics: out of memory"},     {205, L"Physics: info"},
                  {206, L"Physics: warning"},         {7, L"Physics: unknown error"}};
    CErrorStream kStream;
    for (const SCase& k : kCases)
    {
        // A fresh log for each case keeps the lines of one code from satisfying the search for
        // another.
        logtest::CScratchLog kLog(ScratchPath(L"physics_stream_test.htm").c_str());
        kStream.reportError(static_cast<NxErrorCode>(k.iCode), "the message", "src\\scene.cpp", 42);
        std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(L"Physics: src\\scene.cpp (42):"), std::wstring::npos) << k.iCode;
        EXPECT_NE(kText.find(k.lpKind), std::wstring::npos) << k.iCode;
        EXPECT_NE(kText.find(L"Physics: the message"), std::wstring::npos) << k.iCode;
    }
    logtest::CScratchLog kLog(ScratchPath(L"physics_assert_test.htm").c_str());
    EXPECT_EQ(kStream.reportAssertViolation("x > 0", "a.cpp", 7), NX_AR_IGNORE); // no box by default
    Physics_SetAssertHandler([](const char*, const char*, int) { return NX_AR_CONTINUE; });
    EXPECT_EQ(kStream.reportAssertViolation("x > 0", "a.cpp", 7), NX_AR_CONTINUE);
    // Puts the default back, since the handler is set through a free function and would otherwise
    // outlive this test.
    Physics_SetAssertHandler(nullptr);
    kStream.print("plain text");
    std::wstring kText = kLog.Text();
    // The log may hold the greater-than sign escaped or plain, and a line matches just one of the
    // two forms. The sum must be 2, one for each assertion, so installing a handler does not
    // suppress the line.
    EXPECT_EQ(CountOf(kText, L"Physics: access violation : x &gt; 0 (a.cpp line 7)") +
                  CountOf(kText, L"Physics: access violation : x > 0 (a.cpp line 7)"),
              2);
    EXPECT_NE(kText.find(L"plain text"), std::wstring::npos);
}

TEST(PhysicsReport, WriteInfoMatchesGoldenFile)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"physics_info.htm");
    CPhysics_System kSystem;
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
    EXPECT_EQ(kSystem.WriteInfo(nullptr, &kSaver, 0), Res_Ok);
    // Closing comes before reading so that the whole text is in the file.
    kSaver.Close();
    std::wstring kText = logtest::ReadText(kPath.c_str());
    // Drops a leading byte order mark, because the golden text is compared without one.
    if (!kText.empty() && kText[0] == 0xFEFF)
        kText.erase(0, 1);
    std::vector<unsigned char> kGolden = CTestFiles::Read(ULMEX_PHYSICS_GOLDEN_DIR L"/physics_info.htm");
    ASSERT_FALSE(kGolden.empty());
    // Widens byte by byte without decoding, so the golden file has to stay plain ASCII for the
    // comparison to hold.
    std::wstring kExpected(kGolden.begin(), kGolden.end());
    EXPECT_EQ(kText, kExpected);

    // Actors and controllers write the same table under their own titles.
    CPhysics_Actor kActor;
    CPhysics_Controller kController;
    struct SCase
    {
        const wchar_t* lpTitle;
        CPhysics_Actor* lpActor;
        CPhysics_Controller* lpController;
    } kCases[] = {{L"PhysicsHandle Info", &kActor, nullptr}, {L"PhysicsConrollerHandle Info", nullptr, &kController}};
    // Exactly one of the two pointers is set in each row, and it selects which WriteInfo runs.
    for (const SCase& k : kCases)
    {
        logtest::CScratchSaver kScratch(ScratchPath(L"physics_info_titles.htm").c_str());
        if (k.lpActor)
            k.lpActor->WriteInfo(nullptr, &kScratch.kSaver, 0);
        else
            k.lpController->WriteInfo(nullptr, &kScratch.kSaver, 0);
        std::wstring kTitled = kExpected;
        // "Physics Info" is 12 characters long, and its first occurrence is the title. If the
        // golden file lost that text, find would return npos and replace would throw.
        kTitled.replace(kTitled.find(L"Physics Info"), 12, k.lpTitle);
        EXPECT_EQ(kScratch.Text(), kTitled);
    }
}

TEST(PhysicsCloth, GridPointsAndAlternatingDiagonals)
{
    CPhysics_System kSystem;
    NxClothMeshDesc kDesc;
    ASSERT_EQ(kSystem._CookClothMesh(kDesc, 2.0f, 1.0f, 1.0f), Res_Ok); // nx 2, nz 1
    // The grid has nx + 2 by nz + 2 points, here 4 x 3 = 12, and two triangles for each of its 3 x
    // 2 cells, also 12.
    ASSERT_EQ(kDesc.numVertices, 4u * 3u);
    ASSERT_EQ(kDesc.numTriangles, 2u * 3u * 2u);
    const float* p = static_cast<const float*>(kDesc.points);
    // Points are three floats each, stored row by row with 4 to a row, so index 5 is 1 + 1 * 4.
    // Offset 0 is x and offset 2 is z, both 1 at a spacing of 1.
    EXPECT_EQ(p[3 * 5 + 0], 1.0f); // point 5 = column 1, row 1
    EXPECT_EQ(p[3 * 5 + 2], 1.0f);
    const NxU32* t = static_cast<const NxU32*>(kDesc.triangles);
    // The first cell has corners 0, 1, 4, 5 and is split along 0-5; its neighbour has 1, 2, 5, 6
    // and is split along 2-5. The second cell's six indexes start at t[6].
    NxU32 kFirst[6] = {0, 4, 5, 0, 5, 1}, kSecond[6] = {1, 5, 2, 2, 5, 6};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(t[i], kFirst[i]);
        EXPECT_EQ(t[6 + i], kSecond[i]);
    }
    // The mesh arrays belong to the caller after cooking and are released with free, so they must
    // come from the matching C allocator.
    free(kDesc.points);
    free(kDesc.triangles);
}
