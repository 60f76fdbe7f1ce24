// CQDVXCmnImp: IDispatch without a type library, the save and load methods of an object
// without settings (the filter's case) and of one with settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "atl/bstr.h"
#include "persist/cmn_imp.h"
#include "settings_object.h"

using persist_test::CTestSettings;
using persist_test::FileText;
using persist_test::FreshPath;
using persist_test::WriteText;

namespace {

// Under HKEY_CURRENT_USER. It is both the registry name given to the object with settings and the
// tree that the fixture deletes, so the two must stay the same string.
const char kKey[] = "Software\\Vorn Tests\\common";

// The smallest deriving class: IUnknown and the pin getters, a filter name, and
// optionally the test object's settings.
// Settings of one text only: read as INI from a file that has no such key, the text
// comes back empty with success.
class CNameOnly : public CTestSettings {
public:
    HRESULT Serialize(CNXArchive* archive) override {
        INXPersistence* p = archive->GetPersistence();
        return archive->IsLoading() ? p->Read(name, sizeof name, "Name", kValueText, VT_EMPTY)
                                    : p->Write(name, sizeof name, "Name", kValueText, VT_EMPTY);
    }
};

// The smallest deriving class: IUnknown and the pin getters, a filter name, and
// optionally the test object's settings.
class CTestCommon : public CQDVXCmnImp {
public:
    // settings may be null and is only borrowed: it must outlive this object, since Serialize goes
    // through the pointer on every call.
    CTestCommon(const char* registryName, CTestSettings* settings)
        : CQDVXCmnImp(registryName), m_settings(settings) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Both counts are a constant 1. The tests keep these objects on the stack, so the end of the
    // scope and not Release ends their life.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The name is a new BSTR that the caller has to free. With nameFails set, the out parameter
    // stays untouched and E_ACCESSDENIED goes back, a code that a test can tell from the E_NOTIMPL
    // of the other getters.
    HRESULT STDMETHODCALLTYPE get_FilterName(BSTR* name) override {
        if (nameFails)
            return E_ACCESSDENIED;
        *name = SysAllocString(L"Test Filter");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_InputPinCount(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OutputPinCount(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InputPinName(long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OutputPinName(long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InputPinConnected(long, VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_OutputPinConnected(long, VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_InputPinStreamCount(long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OutputPinStreamCount(long, long*) override { return E_NOTIMPL; }
    // With settings the archive goes straight to them. Without, the base class's own Serialize
    // runs, so ObjectWithoutSettings sees the behaviour of a class that overrides nothing here.
    HRESULT Serialize(CNXArchive* archive) override {
        return m_settings ? m_settings->Serialize(archive) : CQDVXCmnImp::Serialize(archive);
    }

    // Public so that a test can switch it on a living object, after loads with a good name have
    // succeeded.
    bool nameFails = false;

private:
    CTestSettings* m_settings;
};

// Gives each test a COM apartment and a registry without kKey. Deleting the tree before the test
// as well as after it matters when an earlier run broke off: its leftover key would make KeyExists
// report a write that never happened.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S_FALSE, for a thread that is initialised already, passes too and needs its
        // CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The result is ignored because the key is usually absent, which the call reports as an
        // error.
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        CoUninitialize();
    }
    bool KeyExists() { return persist_test::KeyExists(HKEY_CURRENT_USER, kKey); }
};

TEST_F(CommonTest, DispatchWithoutTypeLibrary) {
    CTestCommon c(nullptr, nullptr);
    UINT count = 0;
    EXPECT_EQ(c.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(c.GetTypeInfoCount(nullptr), E_POINTER);
    // A non-null junk pointer, so that finding nullptr afterwards proves that the failing call
    // cleared it.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(c.GetTypeInfo(1, 0, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(c.GetTypeInfo(0, 0, nullptr), E_POINTER);
    // The test program carries no type library: the loader's failure comes back.
    const HRESULT loadFailure = c.GetTypeInfo(0, 0, &info);
    EXPECT_TRUE(FAILED(loadFailure));
    EXPECT_EQ(info, nullptr);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(L"SaveToFile")};
    DISPID id;
    // Looking up names and invoking both depend on the type information, so they have to hand back
    // the very code that GetTypeInfo gave, not one of their own.
    EXPECT_EQ(c.GetIDsOfNames(IID_NULL, names, 1, 0, &id), loadFailure);
    EXPECT_EQ(c.Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              loadFailure);
    // An interface id other than IID_NULL gets its own error instead of loadFailure, so the id
    // must be checked before the type library is needed.
    EXPECT_EQ(c.Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

// The filter's case: no settings, no registry name.
TEST_F(CommonTest, ObjectWithoutSettings) {
    CTestCommon c(nullptr, nullptr);
    const std::string xml = FreshPath("common.xml");
    VtBstr path;
    path.AssignNarrow(xml.c_str(), CP_ACP);
    EXPECT_EQ(c.SaveToFile(path.Get()), E_NOTIMPL);
    // A refused save must not leave even an empty file behind.
    EXPECT_EQ(GetFileAttributesA(xml.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(c.LoadFromFile(path.Get()), E_NOTIMPL);
    EXPECT_EQ(c.LoadFromRegistry(), E_NOTIMPL);
    EXPECT_EQ(c.SaveToRegistry(), E_NOTIMPL);
    EXPECT_FALSE(KeyExists());
    BSTR name = nullptr;
    EXPECT_EQ(c.GetRegistryName(&name), E_NOTIMPL);
    // The sevens are a marker: block[0] is still 7 after the refused calls, so they wrote nothing
    // there.
    BYTE block[4] = {7, 7, 7, 7};
    EXPECT_EQ(c.LoadFromMemory(block), E_NOTIMPL);
    long size = 99;
    // A null block makes this a size query, which succeeds with 0 bytes, while a save into a real
    // block fails. size goes back to 99 before each call so that the 0 is known to come from that
    // call.
    EXPECT_EQ(c.SaveToMemory(nullptr, &size), S_OK);
    EXPECT_EQ(size, 0);
    size = 99;
    EXPECT_EQ(c.SaveToMemory(block, &size), E_NOTIMPL);
    EXPECT_EQ(size, 0);
    // Leaving out the size is no argument error as long as there is a block; only with both
    // pointers null does E_INVALIDARG come back.
    EXPECT_EQ(c.SaveToMemory(block, nullptr), E_NOTIMPL);
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(c.SaveToMemory(nullptr, nullptr), E_INVALIDARG);
    long state = 5;
    // Qualified with the class name, the call skips virtual dispatch and runs the base version.
    // Unlike the size above, state is not reset by the failure: the 5 has to survive.
    EXPECT_EQ(c.CQDVXCmnImp::get_GraphState(&state), E_NOTIMPL);
    EXPECT_EQ(state, 5);
    EXPECT_EQ(c.get_InputWidth(0, &state), E_NOTIMPL);
    EXPECT_EQ(c.get_InputHeight(0, &state), E_NOTIMPL);
    EXPECT_EQ(c.Reserved25(1, 2), E_NOTIMPL);
    EXPECT_EQ(c.Reserved37(1, 2), E_NOTIMPL);
    EXPECT_EQ(c.Hook39(1), E_NOTIMPL);
    EXPECT_EQ(c.Hook44(1, 2), E_NOTIMPL);
}

TEST_F(CommonTest, ObjectWithSettings) {
    CTestSettings settings;
    settings.Fill();
    CTestCommon c(kKey, &settings);
    BSTR name = nullptr;
    ASSERT_EQ(c.GetRegistryName(&name), S_OK);
    EXPECT_EQ(std::wstring(name), L"Software\\Vorn Tests\\common");
    SysFreeString(name);

    // Registry key, XML file and memory block round trips.
    ASSERT_EQ(c.SaveToRegistry(), S_OK);
    const std::string xml = FreshPath("withsettings.xml");
    VtBstr path;
    path.AssignNarrow(xml.c_str(), CP_ACP);
    ASSERT_EQ(c.SaveToFile(path.Get()), S_OK);
    EXPECT_NE(FileText(xml).find("Test Filter"), std::string::npos);
    long size = 0;
    ASSERT_EQ(c.SaveToMemory(nullptr, &size), S_OK);
    std::string block(static_cast<size_t>(size), '\0');
    ASSERT_EQ(c.SaveToMemory(reinterpret_cast<BYTE*>(&block[0]), &size), S_OK);

    const CTestSettings expected = settings;
    for (int source = 0; source < 3; ++source) {
        SCOPED_TRACE(source);
        settings = CTestSettings();
        const HRESULT hr = source == 0 ? c.LoadFromRegistry()
                           : source == 1
                               ? c.LoadFromFile(path.Get())
                               : c.LoadFromMemory(reinterpret_cast<const BYTE*>(block.data()));
        ASSERT_EQ(hr, S_OK);
        EXPECT_TRUE(settings.SameSettings(expected));
    }

    // A file that is no XML is read as the INI section named after the filter.
    CTestSettings iniSettings(0);
    CTestCommon ini(nullptr, &iniSettings);
    const std::string iniPath = FreshPath("common.ini");
    WriteText(iniPath, "[Test Filter]\nCount=12\nGain=0.5\nName=from ini\n");
    VtBstr iniWide;
    iniWide.AssignNarrow(iniPath.c_str(), CP_ACP);
    ASSERT_EQ(ini.LoadFromFile(iniWide.Get()), S_OK);
    EXPECT_EQ(iniSettings.count, 12);
    EXPECT_STREQ(iniSettings.name, "from ini");

    // A file name with a '%' in it: the XML file is found as XML, not read as INI.
    CTestSettings percentSettings;
    percentSettings.Fill();
    CTestCommon percent(nullptr, &percentSettings);
    const std::string percentPath = FreshPath("50%41off.xml");
    VtBstr percentWide;
    percentWide.AssignNarrow(percentPath.c_str(), CP_ACP);
    ASSERT_EQ(percent.SaveToFile(percentWide.Get()), S_OK);
    percentSettings = CTestSettings();
    ASSERT_EQ(percent.LoadFromFile(percentWide.Get()), S_OK);
    EXPECT_TRUE(percentSettings.SameSettings(expected));

    // A settings file beyond the size limit is refused, not read as an empty INI file.
    const std::string bigPath = FreshPath("big.ini");
    WriteText(bigPath, "[Test Filter]\nCount=12\n" + std::string(16 * 1024 * 1024, ';'));
    VtBstr bigWide;
    bigWide.AssignNarrow(bigPath.c_str(), CP_ACP);
    std::strcpy(iniSettings.name, "kept");
    EXPECT_EQ(ini.LoadFromFile(bigWide.Get()), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_STREQ(iniSettings.name, "kept");
    DeleteFileA(bigPath.c_str());

    // An XML file that the loader refuses (here a tag with more attributes than it takes)
    // fails the load; it is not read as an INI file whose settings all come back empty.
    const std::string refusedPath = FreshPath("refused.xml");
    std::string attributes;
    for (int i = 0; i < 65; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    WriteText(refusedPath, "\xEF\xBB\xBF\r\n  <doc title=\"Test Filter\"" + attributes +
                               "><PARAMETERS><Name>x</Name></PARAMETERS></doc>\n");
    VtBstr refusedWide;
    refusedWide.AssignNarrow(refusedPath.c_str(), CP_ACP);
    CNameOnly textOnly;
    std::strcpy(textOnly.name, "kept");
    CTestCommon textCommon(nullptr, &textOnly);
    EXPECT_TRUE(FAILED(textCommon.LoadFromFile(refusedWide.Get())));
    EXPECT_STREQ(textOnly.name, "kept");
    // An INI file whose first line is blank is still read as INI.
    WriteText(iniPath, "\r\n[Test Filter]\nCount=13\nGain=0.5\nName=still ini\n");
    ASSERT_EQ(ini.LoadFromFile(iniWide.Get()), S_OK);
    EXPECT_STREQ(iniSettings.name, "still ini");

    // A failing filter name ends the save and the load before any storage is touched.
    ini.nameFails = true;
    EXPECT_EQ(ini.SaveToFile(iniWide.Get()), E_ACCESSDENIED);
    EXPECT_EQ(ini.LoadFromFile(iniWide.Get()), E_ACCESSDENIED);
}

}  // namespace
