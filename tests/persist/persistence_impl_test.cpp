// The persistence front end: the test object's settings through every operation and
// back end, the layouts written, and failures that keep what was stored before.
#include <gtest/gtest.h>

#include <windows.h>
#include <msxml2.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "atl/com_ptr.h"
#include "common/import_patch.h"
#include "persist/persistence_impl.h"
#include "persist/stream_persistence.h"
#include "settings_object.h"

using persist_test::CAnswerOnly;
using persist_test::CTestSettings;
using persist_test::FileBytes;
using persist_test::FileText;
using persist_test::FreshPath;
using persist_test::LeftoverTempFiles;
using persist_test::Wide;
using persist_test::WriteText;

namespace {

// Saves and loads settings objects through the front end in every storage it offers here: stream,
// memory block, binary file, INI section, XML file, registry key and single registry value. The
// fixture fills one object per test, and StreamForm turns it into the byte sequence that the
// binary storages are compared with. Other tests look at the stored keys and bytes without the
// front end, or feed it damaged input. For failing saves the target file is compared before and
// after. To see the order of flush and move, two kernel32 imports are replaced by functions that
// record the call in g_fileCalls and pass it on.
const char kTestKey[] = "Software\\Vorn Tests\\persist";

// A test starts with COM initialised, no test key and saved filled. The check for leftover
// temporary files in TearDown applies to every test of the fixture, so one that makes a save fail
// also proves that the save cleaned up after itself.
class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S_FALSE, for a thread that already has COM in this mode, is a success as well and needs
        // the same CoUninitialize to balance it.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        saved.Fill();
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        EXPECT_EQ(LeftoverTempFiles(), 0);
        CoUninitialize();
    }

    // The stream form of the filled settings, made through the stream back end.
    std::vector<BYTE> StreamForm() {
        VtComPtr<IStream> s;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.Out()), S_OK);
        EXPECT_EQ(front.SaveToStream(s.Get(), &saved), S_OK);
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER end = {};
        // The position after seeking to the end is the length. The seek back to the start is
        // needed because the save leaves the position behind the last byte, where a read would get
        // nothing.
        s->Seek(zero, STREAM_SEEK_END, &end);
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        std::vector<BYTE> bytes(static_cast<size_t>(end.QuadPart));
        ULONG got = 0;
        s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
        return bytes;
    }

    CNXPersistenceImpl front;
    // Built without a size, it has the blob of 100 bytes that kStreamFormSize counts.
    CTestSettings saved;
};

// 4 + 8 + (8 + 2 * 13) + 100: int, double, the text's marker, count and units, blob.
constexpr size_t kStreamFormSize = 4 + 8 + 8 + 2 * 13 + 100;

TEST_F(PersistenceTest, StreamFormLayout) {
    const std::vector<BYTE> bytes = StreamForm();
    ASSERT_EQ(bytes.size(), kStreamFormSize);
    LONG count;
    std::memcpy(&count, &bytes[0], 4);
    EXPECT_EQ(count, -123456);
    double gain;
    // The double follows the 4-byte int without padding, so it is copied out rather than read
    // through a pointer that might be misaligned.
    std::memcpy(&gain, &bytes[4], 8);
    EXPECT_EQ(gain, 2.5);
    // Four bytes of 0xFF mark the text, then comes its count of 13 as a little-endian 32-bit
    // number. The UTF-16 units start at 20, low byte first, which is why 'V' is followed by 0.
    const BYTE textHead[8] = {0xFF, 0xFF, 0xFF, 0xFF, 13, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&bytes[12], textHead, 8), 0);
    EXPECT_EQ(bytes[20], 'V');
    EXPECT_EQ(bytes[21], 0);
    // The blob starts at 20 + 2 * 13 = 46 and runs to the end with no count before it.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 46, bytes.end()), saved.blob);
    EXPECT_EQ(front.GetSerializedSize(&saved), kStreamFormSize);
}

// Every storage: save the filled settings, load them into a fresh object.
TEST_F(PersistenceTest, RoundTripThroughEveryStorage) {
    const std::string bin = FreshPath("roundtrip.bin");
    const std::string ini = FreshPath("roundtrip.ini");
    const std::string xml = FreshPath("roundtrip.xml");
    // SaveToMemory and LoadFromMemory are given no length, so the caller's block has to be large
    // enough for the whole form.
    std::vector<BYTE> block(kStreamFormSize);
    VtComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);

    struct Case {
        const char* name;
        std::function<HRESULT(CTestSettings*)> save;
        std::function<HRESULT(CTestSettings*)> load;
    };
    const Case kCases[] = {
        {"stream", [&](CTestSettings* o) { return front.SaveToStream(stream.Get(), o); },
         [&](CTestSettings* o) {
             // The save left the position at the end of what it wrote; without the rewind the load
             // would start there.
             LARGE_INTEGER zero = {};
             stream->Seek(zero, STREAM_SEEK_SET, nullptr);
             return front.LoadFromStream(stream.Get(), o);
         }},
        {"memory block", [&](CTestSettings* o) { return front.SaveToMemory(block.data(), o); },
         [&](CTestSettings* o) { return front.LoadFromMemory(block.data(), o); }},
        {"binary file",
         [&](CTestSettings* o) { return front.SaveToBinaryFile(Wide(bin).c_str(), o); },
         [&](CTestSettings* o) { return front.LoadFromBinaryFile(Wide(bin).c_str(), o); }},
        {"INI section",
         [&](CTestSettings* o) { return front.SaveToIniFile(ini.c_str(), "Vorn", o); },
         [&](CTestSettings* o) { return front.LoadFromIniFile(ini.c_str(), "Vorn", o); }},
        {"XML file", [&](CTestSettings* o) { return front.SaveToXmlFile(xml.c_str(), "Vorn", o); },
         [&](CTestSettings* o) { return front.LoadFromXmlFile(xml.c_str(), "Vorn", o); }},
        {"registry key",
         [&](CTestSettings* o) { return front.SaveToRegistryKey(HKEY_CURRENT_USER, kTestKey, o); },
         [&](CTestSettings* o) {
             return front.LoadFromRegistryKey(HKEY_CURRENT_USER, kTestKey, o);
         }},
        {"registry value",
         [&](CTestSettings* o) {
             return front.SaveToRegistryValue(HKEY_CURRENT_USER, kTestKey, "Blob", o);
         },
         [&](CTestSettings* o) {
             return front.LoadFromRegistryValue(HKEY_CURRENT_USER, kTestKey, "Blob", o);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The INI back end keeps no binary blocks: its object has none.
        const bool ini = std::strcmp(c.name, "INI section") == 0;
        CTestSettings original(ini ? 0 : 100);
        original.Fill();
        ASSERT_EQ(c.save(&original), S_OK);
        // The stored form does not say how long the blob is, so the object that loads must be
        // built with the same blob size as the one that saved.
        CTestSettings loaded(ini ? 0 : 100);
        ASSERT_EQ(c.load(&loaded), S_OK);
        EXPECT_TRUE(loaded.SameSettings(original));
        // SameSettings would also hold for two objects that are equally empty; the literal values
        // rule that out.
        EXPECT_EQ(loaded.count, -123456);
        EXPECT_STREQ(loaded.name, "Vorn settings");
    }
    // The binary forms hold exactly the stream form.
    EXPECT_EQ(FileBytes(bin), StreamForm());
    // The objects saved in the loop were filled in the same way as the fixture's and have the same
    // blob size, so the bytes must agree.
    EXPECT_EQ(block, StreamForm());
}

TEST_F(PersistenceTest, IniFileLayout) {
    const std::string ini = FreshPath("layout.ini");
    CTestSettings o(0);
    o.Fill();
    ASSERT_EQ(front.SaveToIniFile(ini.c_str(), "Vorn", &o), S_OK);
    // One key per setting, typed values as their text.
    char value[64];
    GetPrivateProfileStringA("Vorn", "Count", "", value, sizeof(value), ini.c_str());
    EXPECT_STREQ(value, "-123456");
    GetPrivateProfileStringA("Vorn", "Gain", "", value, sizeof(value), ini.c_str());
    EXPECT_STREQ(value, "2.5");
    GetPrivateProfileStringA("Vorn", "Name", "", value, sizeof(value), ini.c_str());
    EXPECT_STREQ(value, "Vorn settings");
    // The profile functions ignore case and the blanks around a name, so the exact spelling of the
    // section and key is checked in the raw text.
    const std::string text = FileText(ini);
    EXPECT_NE(text.find("[Vorn]"), std::string::npos);
    EXPECT_NE(text.find("Count=-123456"), std::string::npos);
}

TEST_F(PersistenceTest, RegistryKeyLayout) {
    ASSERT_EQ(front.SaveToRegistryKey(HKEY_CURRENT_USER, kTestKey, &saved), S_OK);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    struct Case {
        const char* name;
        DWORD type;
        std::string text;
    };
    const Case kCases[] = {
        {"Count", REG_SZ, "-123456"},
        {"Gain", REG_SZ, "2.5"},
        {"Name", REG_SZ, "Vorn settings"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char value[64] = {};
        DWORD type = 0;
        DWORD size = sizeof(value);
        ASSERT_EQ(
            RegQueryValueExA(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::string(value), c.text);
    }
    // The room is twice the 100 bytes expected, so that a blob stored too long would show in the
    // comparison instead of failing the query.
    BYTE blob[200];
    DWORD type = 0;
    DWORD size = sizeof(blob);
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::vector<BYTE>(blob, blob + size), saved.blob);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    // Count, Gain, Name and Blob: the number shows that the save put nothing else beside them.
    EXPECT_EQ(values, 4u);
    RegCloseKey(key);
}

TEST_F(PersistenceTest, RegistryValueLayoutAndWrongLengths) {
    ASSERT_EQ(front.SaveToRegistryValue(HKEY_CURRENT_USER, kTestKey, "Settings", &saved), S_OK);
    BYTE value[400];
    DWORD type = 0;
    DWORD size = sizeof(value);
    ASSERT_EQ(
        RegGetValueA(HKEY_CURRENT_USER, kTestKey, "Settings", RRF_RT_ANY, &type, value, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::vector<BYTE>(value, value + size), StreamForm());

    // Each stored value departs from the good form in a single respect. The third has the right
    // bytes and only the wrong type, so the type must be checked as well as the length.
    std::vector<BYTE> form = StreamForm();
    struct Case {
        const char* name;
        std::vector<BYTE> stored;
        DWORD type;
    };
    std::vector<BYTE> longer = form;
    longer.push_back(0);
    std::vector<BYTE> shorter(form.begin(), form.end() - 1);
    const Case kCases[] = {
        {"one byte longer", longer, REG_BINARY},
        {"one byte shorter", shorter, REG_BINARY},
        {"not REG_BINARY", form, REG_SZ},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kTestKey, "Bad", c.type, c.stored.data(),
                                  static_cast<DWORD>(c.stored.size())),
                  ERROR_SUCCESS);
        CTestSettings loaded;
        // Only failure is asked for here, not a certain code; a value that is missing altogether
        // must answer E_FAIL.
        EXPECT_TRUE(
            FAILED(front.LoadFromRegistryValue(HKEY_CURRENT_USER, kTestKey, "Bad", &loaded)));
    }
    CTestSettings loaded;
    EXPECT_EQ(front.LoadFromRegistryValue(HKEY_CURRENT_USER, kTestKey, "Missing", &loaded), E_FAIL);
}

// A stored text of another length than the current one: the load takes the stored
// bytes, as their counts say, not a size computed from the current settings.
TEST_F(PersistenceTest, LoadsReadTheBytesThatAreThere) {
    const std::vector<BYTE> form = StreamForm();
    // The stored name has 13 characters, the current ones 0 and 37. With the longer one a size
    // taken from the current object would be 120 + 2 * 37 = 194, which is 48 bytes past the end of
    // the 146 stored.
    for (const char* current : {"", "a much longer name than the one saved"}) {
        SCOPED_TRACE(current);
        // A block exactly as long as the stored form.
        std::unique_ptr<BYTE[]> block(new BYTE[form.size()]);
        std::memcpy(block.get(), form.data(), form.size());
        CTestSettings loaded;
        std::strcpy(loaded.name, current);
        ASSERT_EQ(front.LoadFromMemory(block.get(), &loaded), S_OK);
        EXPECT_TRUE(loaded.SameSettings(saved));

        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kTestKey, "Settings", REG_BINARY, form.data(),
                                  static_cast<DWORD>(form.size())),
                  ERROR_SUCCESS);
        CTestSettings fromValue;
        std::strcpy(fromValue.name, current);
        ASSERT_EQ(front.LoadFromRegistryValue(HKEY_CURRENT_USER, kTestKey, "Settings", &fromValue),
                  S_OK);
        EXPECT_TRUE(fromValue.SameSettings(saved));
    }
}

TEST_F(PersistenceTest, ObjectWithoutSettings) {
    // The front end hands this object's E_NOTIMPL on unchanged from every storage called below.
    // GetSerializedSize has no HRESULT to return and answers 0.
    CAnswerOnly none(E_NOTIMPL);
    EXPECT_EQ(front.GetSerializedSize(&none), 0u);
    BYTE block[8];
    // A known pattern, so that a save which touched the block before it failed would show.
    std::memset(block, 0x5A, sizeof(block));
    EXPECT_EQ(front.SaveToMemory(block, &none), E_NOTIMPL);
    EXPECT_EQ(front.LoadFromMemory(block, &none), E_NOTIMPL);
    EXPECT_EQ(block[0], 0x5A);

    // A failing Serialize leaves a good file as it was and makes none.
    const std::string bin = FreshPath("kept.bin");
    WriteText(bin, "good");
    EXPECT_EQ(front.SaveToBinaryFile(Wide(bin).c_str(), &none), E_NOTIMPL);
    EXPECT_EQ(FileText(bin), "good");
    const std::string absent = FreshPath("absent.bin");
    EXPECT_EQ(front.SaveToBinaryFile(Wide(absent).c_str(), &none), E_NOTIMPL);
    EXPECT_EQ(GetFileAttributesA(absent.c_str()), INVALID_FILE_ATTRIBUTES);

    const std::string ini = FreshPath("none.ini");
    const std::string xml = FreshPath("none.xml");
    EXPECT_EQ(front.SaveToIniFile(ini.c_str(), "S", &none), E_NOTIMPL);
    EXPECT_EQ(front.LoadFromIniFile(ini.c_str(), "S", &none), E_NOTIMPL);
    EXPECT_EQ(front.SaveToXmlFile(xml.c_str(), "T", &none), E_NOTIMPL);
    EXPECT_EQ(front.LoadFromXmlFile(xml.c_str(), "T", &none), E_NOTIMPL);
    EXPECT_EQ(front.SaveToRegistryKey(HKEY_CURRENT_USER, kTestKey, &none), E_NOTIMPL);
    EXPECT_EQ(front.LoadFromRegistryKey(HKEY_CURRENT_USER, kTestKey, &none), E_NOTIMPL);
    // Neither the failed saves nor the failed loads may create the file they name.
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(xml.c_str()), INVALID_FILE_ATTRIBUTES);

    // S_FALSE from the object counts as success and reaches the caller as S_OK. With an object
    // that does not fail, the errors for null arguments come from the front end itself: E_POINTER
    // for a stream, E_INVALIDARG for a memory block.
    CAnswerOnly sFalse(S_FALSE);
    EXPECT_EQ(front.SaveToStream(nullptr, &sFalse), E_POINTER);
    EXPECT_EQ(front.LoadFromStream(nullptr, &sFalse), E_POINTER);
    EXPECT_EQ(front.SaveToMemory(nullptr, &sFalse), E_INVALIDARG);
    EXPECT_EQ(front.SaveToMemory(block, &sFalse), S_OK);
    EXPECT_EQ(front.LoadFromMemory(block, &sFalse), S_OK);
    EXPECT_EQ(front.SaveToRegistryKey(HKEY_CURRENT_USER, kTestKey, &sFalse), S_OK);
    EXPECT_EQ(front.SaveToXmlFile(xml.c_str(), "T", &sFalse), S_OK);
}

// A save that fails halfway leaves the file saved before whole.
TEST_F(PersistenceTest, FailedSavesKeepTheOldFile) {
    const std::string bin = FreshPath("half.bin");
    const std::string ini = FreshPath("half.ini");
    const std::string xml = FreshPath("half.xml");
    // No blob, because the same object also goes to the INI back end, which refuses binary values.
    CTestSettings first(0);
    first.Fill();
    ASSERT_EQ(front.SaveToBinaryFile(Wide(bin).c_str(), &first), S_OK);
    ASSERT_EQ(front.SaveToIniFile(ini.c_str(), "Vorn", &first), S_OK);
    ASSERT_EQ(front.SaveToXmlFile(xml.c_str(), "Vorn", &first), S_OK);
    const std::string binBefore = FileText(bin);
    const std::string iniBefore = FileText(ini);
    const std::string xmlBefore = FileText(xml);

    CTestSettings second(0);
    second.Fill();
    // A count unlike the one in the first save, so that even a partly written second save would
    // change the files.
    second.count = 99;
    second.stopAfter = 1;  // after Count and Gain
    EXPECT_EQ(front.SaveToBinaryFile(Wide(bin).c_str(), &second), E_ABORT);
    // The INI back end clears its section at the first Write, and Count is written before the
    // object stops. The old file can only stay whole because that back end does not work on the
    // target itself.
    EXPECT_EQ(front.SaveToIniFile(ini.c_str(), "Vorn", &second), E_ABORT);
    EXPECT_EQ(front.SaveToXmlFile(xml.c_str(), "Vorn", &second), E_ABORT);
    EXPECT_EQ(FileText(bin), binBefore);
    EXPECT_EQ(FileText(ini), iniBefore);
    EXPECT_EQ(FileText(xml), xmlBefore);

    CTestSettings loaded(0);
    ASSERT_EQ(front.LoadFromIniFile(ini.c_str(), "Vorn", &loaded), S_OK);
    EXPECT_EQ(loaded.count, -123456);
}

// What reached the file functions: the files flushed, and the files moved with the
// flushes that came before each move.
struct FileCalls {
    std::vector<std::string> flushed;
    std::vector<std::pair<std::string, bool>> moves;  // source's name, flushed before
};
FileCalls g_fileCalls;
// The recorders are plain functions with the Windows signatures and cannot capture anything, so
// they find their state in globals. Both pointers must be set before a patched function is called,
// since the recorders reach the real one through them.
buffers_test::ImportPatch* g_flushPatch = nullptr;
buffers_test::ImportPatch* g_movePatch = nullptr;

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    // tolower is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Notes the name behind the handle, then performs the real flush. A handle without a path to
// report is flushed all the same but not noted.
BOOL WINAPI RecordingFlush(HANDLE file) {
    char path[MAX_PATH] = {};
    if (GetFinalPathNameByHandleA(file, path, MAX_PATH, 0) > 0)
        g_fileCalls.flushed.push_back(BaseName(path));
    auto original = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(g_flushPatch->original());
    return original(file);
}

// Whether the source was flushed is settled at the moment of the move, so a flush that came
// afterwards does not count.
BOOL WINAPI RecordingMove(const char* from, const char* to, DWORD flags) {
    const std::string name = BaseName(from);
    bool flushed = false;
    for (const std::string& f : g_fileCalls.flushed)
        flushed = flushed || f == name;
    g_fileCalls.moves.push_back({name, flushed});
    auto original =
        reinterpret_cast<BOOL(WINAPI*)(const char*, const char*, DWORD)>(g_movePatch->original());
    return original(from, to, flags);
}

// Every file save writes a temporary file, which reaches the disk before it replaces
// the target; a read-only target is refused and kept, as Windows' MoveFileEx refuses to
// replace it.
TEST_F(PersistenceTest, TemporaryFilesReachTheDiskBeforeTheyReplaceTheTarget) {
    const std::string bin = FreshPath("flushed.bin");
    const std::string ini = FreshPath("flushed.ini");
    const std::string xml = FreshPath("flushed.xml");
    struct Case {
        const char* name;
        std::function<HRESULT(CTestSettings*)> save;
        std::string path;
    };
    const Case kCases[] = {
        {"binary file",
         [&](CTestSettings* o) { return front.SaveToBinaryFile(Wide(bin).c_str(), o); }, bin},
        {"INI section",
         [&](CTestSettings* o) { return front.SaveToIniFile(ini.c_str(), "Vorn", o); }, ini},
        {"XML file", [&](CTestSettings* o) { return front.SaveToXmlFile(xml.c_str(), "Vorn", o); },
         xml},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool isIni = std::strcmp(c.name, "INI section") == 0;
        CTestSettings o(isIni ? 0 : 100);
        o.Fill();
        // Cleared for each case, so that the single move expected below belongs to this save.
        g_fileCalls = FileCalls();
        {
            buffers_test::ImportPatch flush("kernel32.dll", "FlushFileBuffers",
                                            reinterpret_cast<void*>(&RecordingFlush));
            buffers_test::ImportPatch move("kernel32.dll", "MoveFileExA",
                                           reinterpret_cast<void*>(&RecordingMove));
            ASSERT_TRUE(flush.ok());
            ASSERT_TRUE(move.ok());
            // The patches live only for the one save in this block. The pointers are set before it
            // and cleared before the patches they point to go out of scope.
            g_flushPatch = &flush;
            g_movePatch = &move;
            EXPECT_EQ(c.save(&o), S_OK);
            g_flushPatch = nullptr;
            g_movePatch = nullptr;
        }
        // An ASSERT, as the next two lines index the first move. A second move would also fail
        // here.
        ASSERT_EQ(g_fileCalls.moves.size(), 1u);
        EXPECT_EQ(g_fileCalls.moves[0].first.substr(0, 3), "vts");
        EXPECT_TRUE(g_fileCalls.moves[0].second);

        // Read-only: refused, the file as it was.
        WriteText(c.path, "old");
        ASSERT_TRUE(SetFileAttributesA(c.path.c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(c.save(&o), E_ACCESSDENIED);
        EXPECT_EQ(FileText(c.path), "old");
        EXPECT_NE(GetFileAttributesA(c.path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        // DeleteFileA refuses a read-only file, so the attribute has to go first.
        SetFileAttributesA(c.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(c.path.c_str());
    }
}

TEST_F(PersistenceTest, BinaryFiles) {
    // 1500 bytes: read as 1024 and 476 and loaded whole.
    CTestSettings big(1500 - 4 - 8 - 8 - 26);
    big.Fill();
    const std::string bin = FreshPath("big.bin");
    ASSERT_EQ(front.SaveToBinaryFile(Wide(bin).c_str(), &big), S_OK);
    // The fixed parts and the name take 4 + 8 + 8 + 26 = 46 bytes, so the blob of 1454 brings the
    // file to 1500.
    EXPECT_EQ(FileBytes(bin).size(), 1500u);
    CTestSettings loaded(big.blob.size());
    ASSERT_EQ(front.LoadFromBinaryFile(Wide(bin).c_str(), &loaded), S_OK);
    EXPECT_TRUE(loaded.SameSettings(big));

    // A file that another handle holds open: the sharing violation.
    HANDLE held = CreateFileA(bin.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(front.LoadFromBinaryFile(Wide(bin).c_str(), &loaded),
              HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    CloseHandle(held);

    // A file cut short answers an error.
    std::vector<BYTE> cut = FileBytes(bin);
    // 700 bytes end inside the blob, which starts at 46: the numbers and the name are whole, and
    // the load must still fail for the missing rest.
    cut.resize(700);
    persist_test::WriteText(bin, std::string(cut.begin(), cut.end()));
    EXPECT_EQ(front.LoadFromBinaryFile(Wide(bin).c_str(), &loaded),
              HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    EXPECT_EQ(front.LoadFromBinaryFile(Wide(FreshPath("missing.bin")).c_str(), &loaded),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// A look-alike of '\' in a wide path never becomes a separator on its way to the file
// functions: it is refused, or (in a code page that holds it) stays itself.
TEST_F(PersistenceTest, WidePathsWithoutBestFit) {
    const std::string folder = FreshPath("lookalike");
    // The folder has to exist. Without it a path wrongly turned into folder\x.bin could not be
    // created anyway, and the check for that file would prove nothing.
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string inFolder = folder + "/x.bin";
    DeleteFileA(inFolder.c_str());
    // U+FF3C is the full-width backslash. Taken as itself, it makes this one file name next to the
    // folder, not a file x.bin inside it.
    const std::wstring tricky = Wide(folder) + L"\uFF3Cx.bin";
    const HRESULT hr = front.SaveToBinaryFile(tricky.c_str(), &saved);
    EXPECT_EQ(GetFileAttributesA(inFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    // Which branch runs depends on the ANSI code page of the machine. On success the file must
    // exist under the very name that was asked for.
    if (SUCCEEDED(hr)) {
        EXPECT_NE(GetFileAttributesW(tricky.c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileW(tricky.c_str());
    } else {
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    }
    // Removes only an empty folder, which it is when the save kept out of it.
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
