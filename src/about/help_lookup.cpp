#include "about/help_lookup.h"

#include <cstdlib>
#include <cstring>

#include "about/help_shell.h"
#include "about/help_text.h"
#include "atl/handles.h"
#include "dshowutil/system/file_exists.h"

HMODULE g_hHelpModule = nullptr;

const char kHelpRegistryKey[] = "SOFTWARE\\Vorn Technologies, Inc.\\DShow\\Help";
const char kHelpPathValue[] = "Path";
const char kFiltersHelpFile[] = "nxfilters.chm";
const char kTransformsHelpFile[] = "NxTransforms.chm";
const char kCantFindHelpText[] = "Can't find help file.";

namespace {

// The help path list is read into this many bytes at most, its NUL included.
constexpr DWORD kHelpPathListBytes = 2600;

constexpr char kWebHelpSite[] = "https://help.vorntech.example";
constexpr char kWebHelpPath[] = "/help/sdk/v22";
constexpr char kWebFiltersFolder[] = "/multimedia/filters/";
constexpr char kWebTransformsFolder[] = "/multimedia/transforms/";

constexpr char kNotFoundFormat[] =
    "The following help files were not found in the help path(s): \n\n- ...\\%s\n- "
    "...\\%s\n- ...\\nxfilters.chm\n";

// Components of the product family whose help goes by another name than their display
// name, compared without regard to case.
struct HelpNameRow {
    const char* displayName;
    const char* helpName;
};
// Several display names may share one help name: the MPEG audio decoder and the AAC decoder both
// lead to "Vorn Audio Decoder". No help name is also a display name here, so running the
// substitution twice changes nothing more; keep that true when adding rows.
constexpr HelpNameRow kHelpNames[] = {
    {"Vorn MPEG-2 Demultiplexer", "Vorn MPEG Demultiplexer"},
    {"Vorn MPEG-2 Multiplexer", "Vorn MPEG Multiplexer"},
    {"Vorn MPEG-2 Video Decoder", "Vorn MPEG Video Decoder"},
    {"Vorn MPEG-2 Video Encoder", "Vorn MPEG Video Encoder"},
    {"Vorn MPEG Audio Decoder", "Vorn Audio Decoder"},
    {"Vorn MPEG Audio Encoder", "Vorn Audio Encoder"},
    {"Vorn AAC Decoder", "Vorn Audio Decoder"},
    {"Vorn AAC Encoder", "Vorn Audio Encoder"},
    {"Vorn AVC Video Decoder", "Vorn H264 Video Decoder"},
    {"Vorn AVC Video Encoder", "Vorn H264 Video Encoder"},
    {"Vorn HEVC Video Decoder", "Vorn H265 Video Decoder"},
    {"Vorn HEVC Video Encoder", "Vorn H265 Video Encoder"},
    {"Vorn Network Renderer", "Vorn Network Sink"},
    {"Vorn Network Source", "Vorn Network Receiver"},
    {"Vorn File Writer (Extended)", "Vorn File Writer"},
    {"Vorn Null Renderer (Extended)", "Vorn Null Renderer"},
};

// Overwrites name in place at the first matching row and leaves it alone when none matches. The
// copy is bounded by kHelpTextBytes, not by the old text, so the caller's buffer must really have
// 260 bytes.
void SubstituteHelpName(char* name) {
    for (const HelpNameRow& row : kHelpNames) {
        if (lstrcmpiA(name, row.displayName) == 0) {
            CopyBounded(name, kHelpTextBytes, row.helpName);
            return;
        }
    }
}

// The help path list into list (kHelpPathListBytes): the value's bytes read as text,
// whatever its registry type, so up to the first NUL (a multi-string gives its first
// string). The value is outside data: one without a NUL ends after its last byte, and
// one that leaves no room for that NUL is no list.
bool ReadHelpPathList(char* list) {
    VtRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpRegistryKey, 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return false;
    DWORD cb = kHelpPathListBytes;
    if (RegQueryValueExA(key.Get(), kHelpPathValue, nullptr, nullptr, reinterpret_cast<BYTE*>(list),
                         &cb) != ERROR_SUCCESS)
        return false;
    if (cb > kHelpPathListBytes)
        return false;
    if (std::memchr(list, 0, cb) != nullptr)
        return true;
    if (cb == kHelpPathListBytes)
        return false;
    list[cb] = 0;
    return true;
}

// The help pages and compiled-help topic of one lookup.
struct HelpCandidates {
    char page[kHelpTextBytes];
    char uiPage[kHelpTextBytes];
    char chmTopic[kHelpTextBytes];
};

// Fails as soon as one of the three texts does not fit. The longest additions are 15 characters
// ("Filters\" with "_UI.htm", or "::/Filters/" with ".htm"), so in 260-byte buffers a topic may
// have at most 244 characters.
bool MakeCandidates(const char* name, BOOL transform, HelpCandidates* out) {
    char topic[kHelpTextBytes];
    if (MakeLocalTopic(name, transform, topic, sizeof(topic)) != 0)
        return false;
    return CopyBounded(out->page, sizeof(out->page), "Filters\\") &&
           AppendBounded(out->page, sizeof(out->page), topic) &&
           AppendBounded(out->page, sizeof(out->page), ".htm") &&
           CopyBounded(out->uiPage, sizeof(out->uiPage), "Filters\\") &&
           AppendBounded(out->uiPage, sizeof(out->uiPage), topic) &&
           AppendBounded(out->uiPage, sizeof(out->uiPage), "_UI.htm") &&
           CopyBounded(out->chmTopic, sizeof(out->chmTopic), "::/Filters/") &&
           AppendBounded(out->chmTopic, sizeof(out->chmTopic), topic) &&
           AppendBounded(out->chmTopic, sizeof(out->chmTopic), ".htm");
}

// dir + file, opened when it exists. A path that does not fit counts as not there.
bool OpenPageIn(const char* dir, const char* file) {
    char path[kHelpTextBytes];
    if (!JoinHelpPath(dir, file, path, sizeof(path)) || !FileExistsA(path))
        return false;
    OpenHelpDocument(path);
    return true;
}

bool OpenCompiledHelpIn(const char* dir, const char* chmFile, const char* topic) {
    char path[kHelpTextBytes];
    // The existence test needs the bare .chm path; once the topic is appended, the text no longer
    // names a file on disk.
    if (!JoinHelpPath(dir, chmFile, path, sizeof(path)) || !FileExistsA(path))
        return false;
    // Gives, for example, "C:\Help\nxfilters.chm::/Filters/VornAudioDecoder.htm".
    if (!AppendBounded(path, sizeof(path), topic))
        return false;
    ShowHtmlHelpTopic(path);
    return true;
}

// The drive and directory of the module's own file; false when it cannot be told.
bool ModuleFolder(char* dir, int cb) {
    char file[MAX_PATH + 1];
    // A path that is too long is cut and answered with the full buffer size, MAX_PATH + 1, so n >
    // MAX_PATH means the name is incomplete.
    DWORD n = GetModuleFileNameA(g_hHelpModule, file, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH)
        return false;
    char drive[_MAX_DRIVE];
    char folder[_MAX_DIR];
    if (_splitpath_s(file, drive, sizeof(drive), folder, sizeof(folder), nullptr, 0, nullptr, 0) !=
        0)
        return false;
    // The folder part keeps its trailing backslash, so JoinHelpPath adds no second one.
    return CopyBounded(dir, cb, drive) && AppendBounded(dir, cb, folder);
}

}  // namespace

// Builds site, path, folder, topic and ".html" into one address and hands it to the shell. "Vorn
// Audio Decoder" ends up as "Vorn-Audio-Decoder.html" in the filters or the transforms folder.
int OpenWebHelp(const char* name, BOOL transform) {
    if (!name)
        return -3;
    if (BoundedLength(name, kMaxComponentNameChars) > kMaxComponentNameChars)
        return -2;
    char topic[kHelpTextBytes];
    if (MakeWebTopic(name, transform, topic, sizeof(topic)) != 0)
        return -1;
    char address[kHelpTextBytes];
    if (!CopyBounded(address, sizeof(address), kWebHelpSite) ||
        !AppendBounded(address, sizeof(address), kWebHelpPath) ||
        !AppendBounded(address, sizeof(address),
                       transform ? kWebTransformsFolder : kWebFiltersFolder) ||
        !AppendBounded(address, sizeof(address), topic) ||
        !AppendBounded(address, sizeof(address), ".html"))
        return -1;
    HINSTANCE result = ShellOpenA(nullptr, "open", address, "", "", SW_SHOW);
    // ShellExecute answers a number above 32 for success and an error code otherwise. It tells
    // only that the address was handed over, not that the page exists.
    return reinterpret_cast<INT_PTR>(result) > 32 ? 0 : -1;
}

int LaunchFilterHelp(char* name, BOOL transform) {
    if (!name)
        return -3;
    // Must come before any topic is built, since the web and local topics both derive from the
    // substituted name. The message box at the end shows that name as its caption too.
    SubstituteHelpName(name);
    // Any failure here, even a name that is too long, falls through to the local search, which
    // therefore checks the length again.
    if (OpenWebHelp(name, transform) == 0)
        return 0;
    if (BoundedLength(name, kMaxComponentNameChars) > kMaxComponentNameChars)
        return -2;
    HelpCandidates candidates;
    if (!MakeCandidates(name, transform, &candidates))
        return -2;

    char list[kHelpPathListBytes];
    if (!ReadHelpPathList(list))
        return -3;
    int entries = 0;
    // The result is not tested because list and &entries are never NULL here.
    CountListEntries(list, ';', &entries);
    const char* chmFile = transform ? kTransformsHelpFile : kFiltersHelpFile;
    for (int i = 0; i < entries; i++) {
        char dir[kHelpTextBytes];
        int got = GetListEntry(list, i, ';', dir, sizeof(dir));
        if (got == -4)
            continue;  // a folder too long for any path: nothing there can be opened
        if (got != 0)
            return -3;
        // All three candidates are tried in one folder before the next folder is looked at, so an
        // earlier folder's plain page wins over a later folder's compiled help.
        if (OpenCompiledHelpIn(dir, chmFile, candidates.chmTopic) ||
            OpenPageIn(dir, candidates.page) || OpenPageIn(dir, candidates.uiPage))
            return 0;
    }

    char moduleDir[kHelpTextBytes];
    // Only the loose pages are looked for beside the module, not the compiled help file.
    if (ModuleFolder(moduleDir, sizeof(moduleDir)) &&
        (OpenPageIn(moduleDir, candidates.page) || OpenPageIn(moduleDir, candidates.uiPage)))
        return 0;

    char text[1024];
    // Each page name has at most 259 characters, so both together with the fixed text stay well
    // below 1024 bytes.
    wsprintfA(text, kNotFoundFormat, candidates.page, candidates.uiPage);
    ShowHelpMessage(nullptr, text, name, MB_OK);
    return -1;
}
