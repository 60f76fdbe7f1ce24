/*
 * Gives the persistence tests one object to save and load, plus small helpers for files, text and
 * registry keys. Serialize takes the back end from the archive and hands its values to Read or
 * Write in one fixed order. Fill sets known values and SameSettings compares them after a load,
 * while stopAfter, stopHr and answer let a test choose where and with what code Serialize ends.
 */
#include "settings_object.h"

#include <windows.h>

#include <cstring>

#include "common/test_files.h"

namespace persist_test {

HRESULT CTestSettings::Serialize(CNXArchive* archive) {
    ++calls;
    INXPersistence* p = archive->GetPersistence();
    const bool load = archive->IsLoading();
    results.clear();
    struct Value {
        void* data;
        int size;
        const char* key;
        int kind;
        VARTYPE vt;
    };
    // Saving and loading share this table, so its order is also the order of the values in the
    // binary forms.
    const Value values[] = {
        {&count, sizeof(count), "Count", kValueTyped, VT_I4},
        {&gain, sizeof(gain), "Gain", kValueTyped, VT_R8},
        {name, sizeof(name), "Name", kValueText, VT_EMPTY},
        {blob.data(), static_cast<int>(blob.size()), "Blob", kValueBinary, VT_EMPTY},
    };
    int index = 0;
    for (const Value& v : values) {
        // An object for the INI back end, which keeps no binary blocks, has none.
        if (v.kind == kValueBinary && blob.empty())
            continue;
        const HRESULT hr = load ? p->Read(v.data, v.size, v.key, v.kind, v.vt)
                                : p->Write(v.data, v.size, v.key, v.kind, v.vt);
        // Recorded before the check, so that the code of a failing value is kept too.
        results.push_back(hr);
        if (FAILED(hr))
            return hr;
        // Counts only values that were transferred; a skipped blob does not move the index.
        if (index++ == stopAfter)
            return stopHr;
    }
    return answer;
}

void CTestSettings::Fill() {
    count = -123456;
    gain = 2.5;
    std::strcpy(name, "Vorn settings");
    // The cast wraps the pattern at 256: byte 36 is 255 and byte 37 is 262 - 256 = 6.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<BYTE>(i * 7 + 3);
}

bool CTestSettings::SameSettings(const CTestSettings& other) const {
    return count == other.count && gain == other.gain && std::strcmp(name, other.name) == 0 &&
           blob == other.blob;
}

std::string FreshPath(const std::string& name) {
    const std::string path = vt_test::TempDir() + "/" + name;
    DeleteFileA(path.c_str());
    return path;
}

std::wstring Wide(const std::string& s) {
    std::wstring w;
    // Without the step through unsigned char, a signed char such as 0xE9 would widen to 0xFFE9
    // instead of 0x00E9.
    for (char c : s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

std::vector<BYTE> FileBytes(const std::string& path) {
    const std::vector<uint8_t> bytes = vt_test::ReadFileBytes(path);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::string FileText(const std::string& path) {
    const std::vector<uint8_t> bytes = vt_test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    vt_test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool KeyExists(HKEY root, const char* subkey) {
    HKEY k;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

int LeftoverTempFiles() {
    WIN32_FIND_DATAA found;
    const std::string pattern = vt_test::TempDir() + "/vts*.tmp";
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    // No match also gives an invalid handle, which here means a count of 0.
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do {
        ++n;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}

}  // namespace persist_test
