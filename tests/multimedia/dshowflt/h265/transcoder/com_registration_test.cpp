// Registration as a user does it: regsvr32 and regsvr32 /u in the prefix, the keys
// they leave, and the filter's record as the system's filter mapper and device
// enumerator read it back. Runs alone (it unregisters the server for a moment) and
// leaves the server registered.
#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>
#include <strmif.h>
#include <uuids.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "baseclasses/com_ptr.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "server_dll.h"

namespace {

using transcoder_test::ComScope;
using transcoder_test::ServerDllPath;

// Relative to HKEY_CLASSES_ROOT, as are the paths given to SubkeyNames, ReadString and ReadBytes.
// SubkeyNames puts a path unchanged in front of the names it finds, so expected entries have to be
// built from this same constant to compare equal.
const wchar_t kLegacyInstances[] = L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance";

// The braced text of a GUID is 38 characters plus the terminator, so 40 is enough. StringFromGUID2
// writes its hex digits in upper case, which matches the names that SubkeyNames upper-cases.
std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Returns regsvr32's exit code, 0 for success. Two values of its own mark a process that could not
// be started (0xFFFFFFFF) and an exit code that could not be read (0xFFFFFFFE), so a caller need
// only compare with 0.
DWORD RunRegsvr32(bool unregister) {
    // The /s switch suppresses regsvr32's message boxes, which would otherwise wait for someone to
    // close them.
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister)
        command += L"/u ";
    command += L"\"" + ServerDllPath() + L"\"";
    // CreateProcessW may write to its command line, so it gets a writable, terminated copy and not
    // the string's own c_str().
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    // If the minute runs out, the exit code read next is STILL_ACTIVE, which is not 0, so a hung
    // regsvr32 counts as a failure.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0xFFFFFFFE;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The names of the subkeys of HKEY_CLASSES_ROOT\path, upper-cased; empty when the
// key is not there.
std::set<std::wstring> SubkeyNames(const std::wstring& path) {
    std::set<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // In and out: the buffer's size going in, the name's length coming out. It is set anew on
        // each pass because the call before has overwritten it. A key name has at most 255
        // characters, so 256 leaves room for the terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // Registry key names ignore case but the set does not, so one spelling is forced before
        // names are compared.
        CharUpperW(name);
        names.insert(path + L"\\" + name);
    }
    RegCloseKey(key);
    return names;
}

// Every key that registration may touch: the classes, the legacy filter category's
// instances and the old filter list.
std::set<std::wstring> Snapshot() {
    // Entries carry their full path, so the same GUID under CLSID and under the category stays two
    // entries. Only direct subkeys are listed: a change to values or to deeper keys such as
    // InprocServer32 does not show here and has to be read separately.
    std::set<std::wstring> all = SubkeyNames(L"CLSID");
    for (const std::wstring& name : SubkeyNames(kLegacyInstances))
        all.insert(name);
    for (const std::wstring& name : SubkeyNames(L"Filter"))
        all.insert(name);
    return all;
}

// Passing null for value reads the key's default value. A value of another type than REG_SZ, or
// one too long for the buffer, gives false and leaves *text alone.
bool ReadString(const std::wstring& path, const wchar_t* value, std::wstring* text) {
    wchar_t buffer[MAX_PATH * 2] = {};
    // One character is held back from the call. The buffer starts zeroed, so the text ends in a
    // null even if the stored string has none.
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    LONG error =
        RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ)
        return false;
    *text = buffer;
    return true;
}

// The bytes of a value of HKEY_CLASSES_ROOT\path; empty when it cannot be read.
std::vector<BYTE> ReadBytes(const std::wstring& path, const wchar_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // The first query asks only for the size, the second fetches the bytes.
    DWORD bytes = 0;
    std::vector<BYTE> data;
    if (RegQueryValueExW(key, value, nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
        data.resize(bytes);
        if (RegQueryValueExW(key, value, nullptr, nullptr, data.data(), &bytes) != ERROR_SUCCESS)
            data.clear();
        // A value that shrank between the two queries is cut to what was really read. After a
        // failed second query data is already empty, so the smaller size is 0 and it stays empty.
        data.resize(bytes < data.size() ? bytes : data.size());
    }
    RegCloseKey(key);
    return data;
}

// Each wide character is cut to a char, so only ASCII survives intact. That is enough for
// messages, and Difference decides equality on the wide strings before calling this.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The keys missing from `actual` ("-") and those it has beyond `expected` ("+").
std::string Difference(const std::set<std::wstring>& expected,
                       const std::set<std::wstring>& actual) {
    // An empty result means the sets are equal, which is why the tests compare it with "" and get
    // the offending keys printed on failure. Expected {A, B} against actual {B, C} gives "-A" and
    // "+C", a line each.
    std::string text;
    for (const std::wstring& key : expected) {
        if (!actual.count(key))
            text += "-" + Narrow(key) + "\n";
    }
    for (const std::wstring& key : actual) {
        if (!expected.count(key))
            text += "+" + Narrow(key) + "\n";
    }
    return text;
}

// What registration must write for one class: description is the default value of its CLSID key.
struct ClassCase {
    const char* name;
    const CLSID* clsid;
    const wchar_t* description;
};

const ClassCase kClasses[] = {
    {"filter", &CLSID_H265Transcoder, L"Vorn H265 Transcoder"},
    {"About page", &CLSID_H265TranscoderAbout, L"About Vorn H265 Transcoder"},
};

// A failed ASSERT leaves only the test body, and TearDown still runs, so a test may stop at a
// point where the server is unregistered.
class RegistrationTest : public ::testing::Test {
protected:
    // Whatever happens, the server is registered again for the tests that follow.
    void TearDown() override { EXPECT_EQ(0u, RunRegsvr32(false)); }
};

// The baseline is taken after an unregister, so the result does not depend on whether the server
// was registered when the test began.
TEST_F(RegistrationTest, Regsvr32AddsExactlyTheServersKeysAndUnregisterRemovesThem) {
    ASSERT_EQ(0u, RunRegsvr32(true));
    const std::set<std::wstring> before = Snapshot();
    // SubkeyNames answers an unreadable key with an empty set, and comparing nearly empty
    // snapshots would prove little about other keys being left alone.
    ASSERT_GT(before.size(), 100u) << "the prefix's class list cannot be read";

    ASSERT_EQ(0u, RunRegsvr32(false));
    std::set<std::wstring> expected = before;
    for (const ClassCase& c : kClasses)
        expected.insert(L"CLSID\\" + GuidText(*c.clsid));
    // Only the filter has a record in the filter category.
    expected.insert(std::wstring(kLegacyInstances) + L"\\" + GuidText(CLSID_H265Transcoder));
    // Whole sets are compared, so this catches a missing key as well as a change to some unrelated
    // class. Three entries are new: two class keys and one category record.
    EXPECT_EQ("", Difference(expected, Snapshot())) << "registration added or removed other keys";

    // These values lie below the depth that Snapshot sees.
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        const std::wstring key = L"CLSID\\" + GuidText(*c.clsid);
        std::wstring text;
        ASSERT_TRUE(ReadString(key, nullptr, &text));
        EXPECT_EQ(c.description, text);
        ASSERT_TRUE(ReadString(key + L"\\InprocServer32", nullptr, &text));
        EXPECT_EQ(0, lstrcmpiW(ServerDllPath().c_str(), text.c_str()));
        ASSERT_TRUE(ReadString(key + L"\\InprocServer32", L"ThreadingModel", &text));
        EXPECT_EQ(L"Both", text);
    }

    ASSERT_EQ(0u, RunRegsvr32(true));
    EXPECT_EQ("", Difference(before, Snapshot())) << "unregistration left keys or removed others";
    // Unregistering what is not registered succeeds and changes nothing.
    EXPECT_EQ(0u, RunRegsvr32(true));
    EXPECT_EQ("", Difference(before, Snapshot()));
}

// Identifies the filter by the CLSID in the moniker's property bag, not by its display name. A
// moniker that cannot be bound or has no such string counts as another filter, so one broken entry
// does not end a search.
bool MonikerIsOurFilter(IMoniker* moniker) {
    VtComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid())))
        return false;
    VARIANT value;
    VariantInit(&value);
    // The type is tested before bstrVal is touched, because that union member is only meaningful
    // for VT_BSTR.
    bool ours = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                lstrcmpiW(value.bstrVal, GuidText(CLSID_H265Transcoder).c_str()) == 0;
    // Frees the string that Read allocated; it must come after the comparison that uses it.
    VariantClear(&value);
    return ours;
}

// Whether the enumeration holds our filter's moniker.
bool HoldsOurFilter(IEnumMoniker* monikers) {
    bool found = false;
    IMoniker* raw = nullptr;
    while (monikers->Next(1, &raw, nullptr) == S_OK) {
        VtComPtr<IMoniker> moniker;
        // Next hands the caller a reference. Attach gives it to the smart pointer, so it is
        // released at the end of each pass.
        moniker.Attach(raw);
        // Once found is true the short circuit skips binding the remaining monikers.
        found = found || MonikerIsOurFilter(moniker.Get());
    }
    return found;
}

// One query to the filter mapper and whether the filter must be in its answer. merit is the lowest
// merit the query accepts, and each row constrains either the input or the output side.
struct MatchCase {
    const char* name;
    DWORD merit;
    const GUID* inMajor;  // null: no input needed
    const GUID* inSub;
    const GUID* outMajor;  // null: no output needed
    const GUID* outSub;
    bool found;
};

// Subtypes that differ only in letter case are different GUIDs, so each spelling needs its own
// row: HEV1 matches as input but not as output. The row at MERIT_DO_NOT_USE + 1 shows that the
// record's merit is no higher than MERIT_DO_NOT_USE.
const MatchCase kMatchCases[] = {
    {"h265 input at MERIT_DO_NOT_USE", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_h265,
     nullptr, nullptr, true},
    {"H265 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_H265, nullptr, nullptr, true},
    {"ISOMEDIATYPE hvc1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &ISOMEDIATYPE_hvc1, nullptr,
     nullptr, true},
    {"hvc1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_hvc1, nullptr, nullptr, true},
    {"HVC1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_HVC1, nullptr, nullptr, true},
    {"ISOMEDIATYPE hev1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &ISOMEDIATYPE_hev1, nullptr,
     nullptr, true},
    {"hev1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_hev1, nullptr, nullptr, true},
    {"HEV1 input", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_HEV1, nullptr, nullptr, true},
    {"h265 input above the filter's merit", MERIT_DO_NOT_USE + 1, &MEDIATYPE_Video,
     &MEDIASUBTYPE_h265, nullptr, nullptr, false},
    {"an input subtype it does not take", MERIT_DO_NOT_USE, &MEDIATYPE_Video, &MEDIASUBTYPE_RGB24,
     nullptr, nullptr, false},
    {"h265 as audio", MERIT_DO_NOT_USE, &MEDIATYPE_Audio, &MEDIASUBTYPE_h265, nullptr, nullptr,
     false},
    {"ISOMEDIATYPE hev1 output", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video,
     &ISOMEDIATYPE_hev1, true},
    {"hev1 output", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video, &MEDIASUBTYPE_hev1, true},
    {"ISOMEDIATYPE hvc1 output", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video,
     &ISOMEDIATYPE_hvc1, true},
    {"hvc1 output", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video, &MEDIASUBTYPE_hvc1, true},
    {"h265 output", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video, &MEDIASUBTYPE_h265, true},
    {"HEV1 is not an output subtype", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video,
     &MEDIASUBTYPE_HEV1, false},
    {"H265 is not an output subtype", MERIT_DO_NOT_USE, nullptr, nullptr, &MEDIATYPE_Video,
     &MEDIASUBTYPE_H265, false},
};

TEST_F(RegistrationTest, FilterMapperMatchesTheRecordsPinsAndMerit) {
    // Declared before the COM pointers, so it is destroyed after they have released their objects.
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    VtComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFilterMapper2, mapper.OutVoid()));
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.name);
        // The mapper takes types as major and subtype pairs, so a count of 1 covers both elements.
        // For a side that is not asked about the count is 0 and the GUID_NULL entries are mere
        // filler.
        GUID in[2] = {c.inMajor ? *c.inMajor : GUID_NULL, c.inSub ? *c.inSub : GUID_NULL};
        GUID out[2] = {c.outMajor ? *c.outMajor : GUID_NULL, c.outSub ? *c.outSub : GUID_NULL};
        VtComPtr<IEnumMoniker> monikers;
        ASSERT_EQ(S_OK, mapper->EnumMatchingFilters(monikers.Out(), 0, FALSE, c.merit,
                                                    c.inMajor != nullptr, c.inMajor ? 1 : 0, in,
                                                    nullptr, nullptr, FALSE, c.outMajor != nullptr,
                                                    c.outMajor ? 1 : 0, out, nullptr, nullptr));
        EXPECT_EQ(c.found, HoldsOurFilter(monikers.Get()));
    }
}

// FilterData as the mapper stores a filter record (REGFILTER2 version 2): a header of
// version, merit, pin count and a reserved word; per pin "0pi3", flags, instances,
// media type count, medium count and a category offset, each media type "0ty3", a
// reserved word and the offsets of its major type and subtype GUIDs in the blob.
struct StoredPin {
    // majors and subtypes run in parallel: index i of both belongs to the pin's i-th media type.
    DWORD flags = 0;
    std::vector<GUID> majors;
    std::vector<GUID> subtypes;
};
struct StoredRecord {
    DWORD version = 0;
    DWORD merit = 0;
    std::vector<StoredPin> pins;
};

// Bounds-checked reads from a blob it does not own, so the bytes must stay valid while it is used.
// Dword moves a cursor forward, while GuidAt jumps to an offset counted from the start of the blob
// and leaves the cursor where it is.
class BlobReader {
public:
    BlobReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    bool Dword(DWORD* value) {
        // A failed read changes neither the cursor nor *value. With 10 bytes, the reads at 0 and 4
        // succeed and the one at 8 fails, since 12 is more than 10.
        if (m_pos + 4 > m_size)
            return false;
        std::memcpy(value, m_data + m_pos, 4);
        m_pos += 4;
        return true;
    }
    bool GuidAt(DWORD offset, GUID* guid) const {
        // Testing offset against the size first keeps the subtraction from wrapping. In a blob of
        // 100 bytes offset 84 is the last that fits, with exactly 16 bytes left.
        if (offset > m_size || m_size - offset < sizeof(GUID))
            return false;
        std::memcpy(guid, m_data + offset, sizeof(GUID));
        return true;
    }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Gives false for a blob that is cut short, has an offset outside it or claims implausible counts;
// the record may then be partly filled. Two pins with 8 and 5 media types and no mediums take 16 +
// (24 + 8 * 16) + (24 + 5 * 16) = 272 bytes of sequential reads.
bool ParseFilterData(const BYTE* data, size_t size, StoredRecord* record) {
    BlobReader r(data, size);
    DWORD pinCount = 0;
    DWORD reserved = 0;
    // The operands run left to right, so their order is the order of the fields in the blob. The
    // cap on the count keeps a misread header from driving a long loop.
    if (!r.Dword(&record->version) || !r.Dword(&record->merit) || !r.Dword(&pinCount) ||
        !r.Dword(&reserved) || pinCount > 16) {
        return false;
    }
    for (DWORD p = 0; p < pinCount; ++p) {
        StoredPin pin;
        DWORD tag = 0, instances = 0, types = 0, mediums = 0, category = 0;
        // The tag, instances and category are read only to move the cursor past them.
        if (!r.Dword(&tag) || !r.Dword(&pin.flags) || !r.Dword(&instances) || !r.Dword(&types) ||
            !r.Dword(&mediums) || !r.Dword(&category) || types > 64 || mediums > 64) {
            return false;
        }
        for (DWORD t = 0; t < types; ++t) {
            DWORD typeTag = 0, typeReserved = 0, majorOffset = 0, subOffset = 0;
            GUID major, sub;
            if (!r.Dword(&typeTag) || !r.Dword(&typeReserved) || !r.Dword(&majorOffset) ||
                !r.Dword(&subOffset) || !r.GuidAt(majorOffset, &major) ||
                !r.GuidAt(subOffset, &sub)) {
                return false;
            }
            pin.majors.push_back(major);
            pin.subtypes.push_back(sub);
        }
        // Medium offsets are not kept, but they have to be consumed or the next pin would be read
        // from the wrong place.
        for (DWORD m = 0; m < mediums; ++m) {
            DWORD mediumOffset = 0;
            if (!r.Dword(&mediumOffset))
                return false;
        }
        record->pins.push_back(pin);
    }
    return true;
}

TEST_F(RegistrationTest, PropertyBagHoldsTheFiltersNameClsidAndPins) {
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    VtComPtr<ICreateDevEnum> devices;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ICreateDevEnum, devices.OutVoid()));
    VtComPtr<IEnumMoniker> monikers;
    // For an empty category the call returns S_FALSE and no enumerator, so S_OK must be certain
    // before Next is called.
    ASSERT_EQ(S_OK,
              devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, monikers.Out(), 0));
    VtComPtr<IPropertyBag> bag;
    IMoniker* raw = nullptr;
    // The bag is tested first, so the walk ends without fetching another moniker once ours has
    // been bound.
    while (!bag && monikers->Next(1, &raw, nullptr) == S_OK) {
        VtComPtr<IMoniker> moniker;
        moniker.Attach(raw);
        if (MonikerIsOurFilter(moniker.Get()))
            moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid());
    }
    ASSERT_TRUE(bag) << "the filter category does not list the filter";

    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(S_OK, bag->Read(L"FriendlyName", &value, nullptr));
    ASSERT_EQ(VT_BSTR, value.vt);
    EXPECT_STREQ(L"Vorn H265 Transcoder", value.bstrVal);
    VariantClear(&value);

    // VariantClear has set value back to VT_EMPTY, so it can be used for a second Read.
    ASSERT_EQ(S_OK, bag->Read(L"FilterData", &value, nullptr));
    ASSERT_EQ(VT_ARRAY | VT_UI1, value.vt);
    void* bytes = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(value.parray, &bytes));
    // Both bounds are inclusive, hence the + 1 below: 0 to 271 is 272 bytes. If the bounds could
    // not be read, the starting values give a size of 0 and parsing fails.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    StoredRecord record;
    bool parsed = ParseFilterData(static_cast<const BYTE*>(bytes),
                                  static_cast<size_t>(upper - lower + 1), &record);
    // The parser has copied all it needs into record. Unlocking and freeing come before the
    // assertion, so a failed parse does not skip them.
    SafeArrayUnaccessData(value.parray);
    VariantClear(&value);
    ASSERT_TRUE(parsed);

    EXPECT_EQ(2u, record.version);
    EXPECT_EQ(static_cast<DWORD>(MERIT_DO_NOT_USE), record.merit);
    // Fatal, because the checks below index pins 0 and 1: the input pin is stored first, the
    // output pin second.
    ASSERT_EQ(2u, record.pins.size());
    // Comparing vectors checks the number of subtypes and their order as well as the GUIDs
    // themselves.
    const std::vector<GUID> inputs = {MEDIASUBTYPE_h265, MEDIASUBTYPE_H265, ISOMEDIATYPE_hvc1,
                                      MEDIASUBTYPE_hvc1, MEDIASUBTYPE_HVC1, ISOMEDIATYPE_hev1,
                                      MEDIASUBTYPE_hev1, MEDIASUBTYPE_HEV1};
    const std::vector<GUID> outputs = {ISOMEDIATYPE_hev1, MEDIASUBTYPE_hev1, ISOMEDIATYPE_hvc1,
                                       MEDIASUBTYPE_hvc1, MEDIASUBTYPE_h265};
    EXPECT_EQ(0u, record.pins[0].flags);
    EXPECT_TRUE(record.pins[0].subtypes == inputs) << "input subtypes or their order";
    EXPECT_EQ(static_cast<DWORD>(REG_PINFLAG_B_OUTPUT), record.pins[1].flags);
    EXPECT_TRUE(record.pins[1].subtypes == outputs) << "output subtypes or their order";
    for (const StoredPin& pin : record.pins) {
        for (const GUID& major : pin.majors)
            EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Video, major));
    }
}

// The filter's record in the legacy category as the filter mapper matches it: an
// h265 input at MERIT_DO_NOT_USE.
bool MapperMatchesOurFilter(IFilterMapper2* mapper) {
    // Calls the mapper with the same arguments as the first row of kMatchCases. An answer other
    // than S_OK counts as no match.
    GUID in[2] = {MEDIATYPE_Video, MEDIASUBTYPE_h265};
    VtComPtr<IEnumMoniker> monikers;
    if (mapper->EnumMatchingFilters(monikers.Out(), 0, FALSE, MERIT_DO_NOT_USE, TRUE, 1, in,
                                    nullptr, nullptr, FALSE, FALSE, 0, nullptr, nullptr,
                                    nullptr) != S_OK) {
        return false;
    }
    return HoldsOurFilter(monikers.Get());
}

// The filter's own IAMovieSetup, on a filter created through COM: Unregister takes the
// record that regsvr32 wrote out of the filter category and nothing else, Register puts
// the same record back.
TEST_F(RegistrationTest, FiltersMovieSetupRemovesAndRestoresItsRecord) {
    // Makes sure that the record to be removed is the one regsvr32 writes, whatever state the
    // server was in before.
    ASSERT_EQ(0u, RunRegsvr32(false));
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    VtComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFilterMapper2, mapper.OutVoid()));
    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, filter.OutVoid()));
    VtComPtr<IAMovieSetup> setup;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMovieSetup, setup.OutVoid()));

    const std::wstring instance =
        std::wstring(kLegacyInstances) + L"\\" + GuidText(CLSID_H265Transcoder);
    const std::set<std::wstring> registered = Snapshot();
    ASSERT_EQ(1u, registered.count(instance));
    // Kept as raw bytes, so that the restored record can be compared exactly without parsing it.
    const std::vector<BYTE> filterData = ReadBytes(instance, L"FilterData");
    const std::vector<BYTE> friendlyName = ReadBytes(instance, L"FriendlyName");
    // ReadBytes returns nothing on failure, and two failed reads would compare equal at the end of
    // the test.
    ASSERT_FALSE(filterData.empty());
    ASSERT_TRUE(MapperMatchesOurFilter(mapper.Get()));

    EXPECT_EQ(S_OK, setup->Unregister());
    std::set<std::wstring> expected = registered;
    // The class keys stay in the expected set: the filter's own Unregister must not touch them,
    // unlike regsvr32 /u.
    expected.erase(instance);
    EXPECT_EQ("", Difference(expected, Snapshot())) << "only the filter's record goes";
    EXPECT_FALSE(MapperMatchesOurFilter(mapper.Get()));
    // Removing a record that is not there succeeds and changes nothing.
    EXPECT_EQ(S_OK, setup->Unregister());
    EXPECT_EQ("", Difference(expected, Snapshot()));

    EXPECT_EQ(S_OK, setup->Register());
    // Equal key sets do not prove equal contents, so the record's two values are compared as well.
    EXPECT_EQ("", Difference(registered, Snapshot()));
    EXPECT_TRUE(filterData == ReadBytes(instance, L"FilterData")) << "the record regsvr32 wrote";
    EXPECT_TRUE(friendlyName == ReadBytes(instance, L"FriendlyName"));
    EXPECT_TRUE(MapperMatchesOurFilter(mapper.Get()));
}

}  // namespace
