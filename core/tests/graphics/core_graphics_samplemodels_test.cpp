// The sample models in data/models/editor are what the generator writes,
// and they load, validate and bake on the device.
#include <windows.h>

#include "core_test_blocktext.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_samplemodels.h"

#include <cstdlib>
#include <string>

using namespace graphics_test;

namespace
{
// Builds each sample model in memory, compares its serialized bytes with the file on disk, then
// loads that file on the device and checks its material, its radius and a ray hit. Each table row
// pairs a file name with its builder and the expected values, and the one test walks the rows.
// When an environment variable names a folder, the test also writes fresh files there.
class GraphicsSampleModels : public CGraphicsFixture
{
};

struct SSample
{
    const wchar_t* lpName;
    void (*fnMake)(CGraphics_Model&);
    const wchar_t* lpMaterial;
    float fRadius;   // half the box's diagonal
    float fDownRay;  // the distance from (0.1, 5, 0.1) straight down
};
// With half extents of 1 the radius is sqrt(3) = 1.7320508, for the spheres too, as it comes from
// the box; the plane gives 2.5 * sqrt(2) = 3.5355339. A ray from y = 5 meets a top at y = 1 after
// 4, the plane after 5.
const SSample kSamples[] = {
    {L"box.model", &samplemodels::MakeBox, samplemodels::kLitMaterial, 1.7320508f, 4.0f},
    {L"sphere.model", &samplemodels::MakeSphere, samplemodels::kLitMaterial, 1.7320508f, 4.0f},
    {L"sphere_2.model", &samplemodels::MakeBrushSphere, samplemodels::kBrushMaterial, 1.7320508f, 4.0f},
    {L"plane_5x5.model", &samplemodels::MakePlane5x5, samplemodels::kLitMaterial, 3.5355339f, 5.0f}};
} // namespace

TEST_F(GraphicsSampleModels, CommittedFilesEqualTheGenerator)
{
    const wchar_t* lpOut = _wgetenv(L"KYR_WRITE_SAMPLE_MODELS");
    for (const SSample& s : kSamples)
    {
        CGraphics_Model kModel;
        s.fnMake(kModel);
        const std::vector<unsigned char> kBytes = samplemodels::Written(kModel);
        if (lpOut)
        {
            CGraphics_Model kOut;
            s.fnMake(kOut);
            ASSERT_EQ(kOut.SaveToFile((std::wstring(lpOut) + L"\\" + s.lpName).c_str()), Res_Ok);
        }
        const std::wstring kPath = std::wstring(L"models\\editor\\") + s.lpName;
        EXPECT_EQ(CTestFiles::Read(kPath.c_str()), kBytes) << "regenerate with KYR_WRITE_SAMPLE_MODELS";
        CGraphics_Model kLoaded;
        kLoaded.SetGraphicsSystem(lpSystem);
        kLoaded.SetName(kPath.c_str());
        blocktext::LogCapture kLog;
        // The lambda runs only when Create fails, and then puts the captured log into the message.
        ASSERT_EQ(kLoaded.Create(0), Res_Ok) << [&] {
            std::string k;
            for (const std::wstring& l : kLog.Finish())
                k += std::string(l.begin(), l.end()) + "\n";
            return k;
        }();
        EXPECT_EQ(kLoaded.GetNumMaterials(), 1u);
        EXPECT_STREQ(kLoaded.GetMaterialSet(0)->kMaterials[0]->kPath.Get(), s.lpMaterial);
        EXPECT_NEAR(kLoaded.GetRadius(), s.fRadius, 1e-4f) << "radius of " << s.fRadius;
        // Off the axis the sphere's surface is at about y = 0.99, a distance of 4.01, hence the
        // wide tolerance.
        EXPECT_NEAR(kLoaded.Raycast(CMath_Vector3(0.1f, 5.0f, 0.1f), CMath_Vector3(0, -1, 0)), s.fDownRay, 0.1f);
    }
}
