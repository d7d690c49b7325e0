// "-i" writes the file-type registration into Wine's registry; the test reads
// it back through the registry functions and removes it afterwards.
#include "tool_modelconv_test_util.h"

#include <shellapi.h>

#include <gtest/gtest.h>

using namespace modelconvtest;

namespace
{
// The default value of one registry key. bFound tells a missing value from an empty text, and
// dwBytes is the stored size including the terminator, where one is stored.
struct SValue
{
    bool bFound = false;
    DWORD dwType = 0;
    DWORD dwBytes = 0;
    std::wstring kText;
};

// Reads the unnamed value of a key below HKEY_CLASSES_ROOT. A key that cannot be opened gives the
// initial SValue; a key without a default value gives bFound false and an empty text.
SValue ReadDefault(const wchar_t* lpKey)
{
    SValue kValue;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, lpKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return kValue;
    // Zeroed because the registry does not guarantee a terminator: a shorter text stored without
    // one still ends properly.
    wchar_t szData[4096] = {};
    kValue.dwBytes = sizeof(szData);
    // dwBytes goes in as the size of the buffer and comes back as the size of the data, so it must
    // be set before the call.
    kValue.bFound = RegQueryValueExW(hKey, nullptr, nullptr, &kValue.dwType, reinterpret_cast<BYTE*>(szData),
                                     &kValue.dwBytes) == ERROR_SUCCESS;
    kValue.kText = szData;
    RegCloseKey(hKey);
    return kValue;
}

// The results are ignored, as the keys are normally absent on the first call. The converter key
// has subkeys, which RegDeleteKeyW does not remove, so its tree is deleted first.
void RemoveRegistration()
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Selvane_AseConverter");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Selvane_AseConverter");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L".ase");
}

// Removes the registration before and after the test.
struct SCleanRegistry
{
    // Keys left by an interrupted run would otherwise satisfy the checks without the tool having
    // written them. The destructor also runs when an ASSERT or a skip leaves the test early.
    SCleanRegistry() { RemoveRegistration(); }
    ~SCleanRegistry() { RemoveRegistration(); }
};
} // namespace

TEST(ToolModelconvRegistry, RegistersTheAseTypeWithItsConvertVerb)
{
    SCleanRegistry kClean;
    CScratchRun kRun(L"modelconv_registry");
    kRun.MakeFile(L"_models\\tri.ase", "*GEOMOBJECT {\n}\n");
    // "-i" wins over "-convert": nothing is converted, nothing walked.
    SProgramRun kResult = kRun.Run({L"-convert", kRun.Path(L"_models\\tri.ase"), L"-i"});
    ASSERT_TRUE(kResult.bFinished);
    EXPECT_EQ(0u, kResult.dwExitCode) << kResult.kOutput;
    EXPECT_EQ(std::string::npos, kResult.kOutput.find("converting")) << kResult.kOutput;
    // Single-file mode writes the model beside its scene, so this is where an unwanted conversion
    // would show.
    EXPECT_FALSE(FileExists(kRun.Path(L"_models\\tri.model")));

    struct SExpected
    {
        const wchar_t* lpKey;
        DWORD dwType;
        std::wstring kText;
    };
    const std::wstring kProgram = kRun.Program();
    // RegQueryValueExW does not expand REG_EXPAND_SZ data, so %ProgramFiles% is expected
    // literally. The last command holds the path of this run's own copy of the program and has to
    // be put together at run time.
    const SExpected kKeys[] = {
        {L".ase", REG_SZ, L"Selvane_AseConverter"},
        {L"Selvane_AseConverter", REG_EXPAND_SZ, L"ASE File"},
        {L"Selvane_AseConverter\\shell\\open\\command", REG_EXPAND_SZ,
         L"\"%ProgramFiles%\\Windows NT\\Accessories\\WORDPAD.EXE\" \"%1\""},
        {L"Selvane_AseConverter\\shell\\convert", REG_EXPAND_SZ, L"&Convert to .model"},
        {L"Selvane_AseConverter\\shell\\convert\\command", REG_EXPAND_SZ, L"\"" + kProgram + L"\" -convert \"%1\""},
    };
    for (const SExpected& k : kKeys)
    {
        SValue kValue = ReadDefault(k.lpKey);
        ASSERT_TRUE(kValue.bFound) << Narrow(k.lpKey);
        EXPECT_EQ(k.dwType, kValue.dwType) << Narrow(k.lpKey);
        EXPECT_EQ(Narrow(k.kText), Narrow(kValue.kText)) << Narrow(k.lpKey);
        // Checks that the terminator was stored too: "ASE File" has 8 characters, so (8 + 1) * 2 =
        // 18 bytes.
        EXPECT_EQ((k.kText.size() + 1) * sizeof(wchar_t), kValue.dwBytes) << Narrow(k.lpKey);
    }
}

// Explorer's way in: the shell runs the registered convert verb on a scene.
TEST(ToolModelconvRegistry, TheShellRunsTheConvertVerb)
{
    SCleanRegistry kClean;
    CScratchRun kRun(L"modelconv_verb");
    kRun.MakeFile(L"scenes\\tri.ase", "*GEOMOBJECT {\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n"
                                      "\t\t\t*MESH_VERTEX 0 0 0 0\n\t\t\t*MESH_VERTEX 1 1 0 0\n"
                                      "\t\t\t*MESH_VERTEX 2 0 1 0\n\t\t}\n\t\t*MESH_FACE_LIST {\n"
                                      "\t\t\t*MESH_FACE 0: A: 0 B: 1 C: 2\n\t\t}\n\t}\n}\n");
    // The verb has to be registered before the shell is asked for it. Its command points into this
    // scratch folder, so kRun must outlive the started process.
    ASSERT_EQ(0u, kRun.Run({L"-i"}).dwExitCode);
    std::wstring kScene = kRun.Path(L"scenes\\tri.ase");
    SHELLEXECUTEINFOW kInfo = {};
    kInfo.cbSize = sizeof(kInfo);
    // Without SEE_MASK_NOCLOSEPROCESS hProcess stays null and the test would be skipped each time.
    // SEE_MASK_FLAG_NO_UI keeps an error box from blocking the run.
    kInfo.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    kInfo.lpVerb = L"convert";
    kInfo.lpFile = kScene.c_str();
    kInfo.nShow = SW_HIDE;
    // The call can succeed without giving a process handle, and then there is nothing to wait for;
    // both cases skip the test.
    if (!ShellExecuteExW(&kInfo) || !kInfo.hProcess)
        GTEST_SKIP() << "the shell does not run the verb here: error " << GetLastError();
    // A program with a console of its own pauses 10 seconds before it ends.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(kInfo.hProcess, 30000));
    // The handle belongs to the caller because of the mask above. The wait is checked with EXPECT
    // so that this line is reached after a timeout too.
    CloseHandle(kInfo.hProcess);
    EXPECT_TRUE(FileExists(kRun.Path(L"scenes\\tri.model")));
}
