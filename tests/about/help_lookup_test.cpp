// The help lookup's order: web help, the registry's help path list (compiled help, the
// page, the "_UI" page, folder by folder), then the module's own folder; which opener is
// called with which path, and the result. In the prefix's registry and scratch folders.
#include "about/help_lookup.h"

#include <gtest/gtest.h>
#include <htmlhelp.h>

#include <cstring>
#include <string>
#include <vector>

#include "about/help_fixture.h"
#include "about/shell_recorder.h"

namespace about_test {
namespace {

constexpr char kFilterName[] = "Vorn H265 Transcoder";
// The web address joins the words of the name with hyphens, while the page files below drop the
// spaces altogether.
constexpr char kWebHelp[] =
    "https://help.vorntech.example/help/sdk/v22/multimedia/filters/Vorn-H265-Transcoder.html";
constexpr char kPage[] = "Filters\\VornH265Transcoder.htm";
constexpr char kUiPage[] = "Filters\\VornH265Transcoder_UI.htm";
// The text lists relative names behind "...", so it is the same whichever folders were searched.
constexpr char kNotFound[] =
    "The following help files were not found in the help path(s): \n\n"
    "- ...\\Filters\\VornH265Transcoder.htm\n"
    "- ...\\Filters\\VornH265Transcoder_UI.htm\n"
    "- ...\\nxfilters.chm\n";

// kNoKey relies on the fixture having deleted the key. kText with an empty string is still a list,
// only one without folders, and the lookup then goes on to the module's folder instead of giving
// up.
enum class Registry { kNoKey, kKeyOnly, kText };

struct Call {
    const char* opener;
    std::string target;  // {A} {B} {M} expanded
};

struct Case {
    const char* name;
    INT_PTR webAnswer;  // the shell's answer; above 32 is success
    Registry registry;
    const char* list;  // the "Path" text when kText
    std::vector<std::string> files;
    int expected;
    std::vector<Call> calls;  // after the web help call, which every case makes first
};

const std::string kShellWeb = kWebHelp;

// Matches the recorded calls with the expected ones in order. The web help call always comes
// first, so expected[i] belongs to calls[i + 1] and the total is one more than the list.
void CheckCalls(const HelpFixture& fixture, const ShellRecorder& shell,
                const std::vector<Call>& expected, const char* name) {
    const std::vector<UiCall>& calls = shell.Calls();
    // Must be an ASSERT: with fewer calls than expected, the indexing below would run past the
    // end.
    ASSERT_EQ(expected.size() + 1, calls.size());
    EXPECT_EQ("shell", calls[0].opener);
    EXPECT_EQ(kShellWeb, calls[0].target);
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        const UiCall& call = calls[i + 1];
        EXPECT_EQ(expected[i].opener, call.opener);
        EXPECT_EQ(fixture.Expand(expected[i].target), call.target);
        // Each opener fills different fields of the record, so only those that belong to the
        // opener are checked.
        if (call.opener == "shell") {
            EXPECT_EQ(nullptr, call.hwnd);
            EXPECT_EQ("open", call.verb);
            EXPECT_EQ("", call.parameters);
            EXPECT_EQ("", call.directory);
            EXPECT_EQ(static_cast<UINT>(SW_SHOW), call.number);
        } else if (call.opener == "htmlhelp") {
            // Compiled help is opened with the desktop as its owner window, unlike the page and
            // the message box, which get none.
            EXPECT_EQ(GetDesktopWindow(), call.hwnd);
            EXPECT_EQ(static_cast<UINT>(HH_DISPLAY_TOPIC), call.number);
            EXPECT_EQ(0u, call.data);
        } else if (call.opener == "messagebox") {
            EXPECT_EQ(nullptr, call.hwnd);
            EXPECT_EQ(name, call.caption);
            EXPECT_EQ(static_cast<UINT>(MB_OK), call.number);
        }
    }
}

TEST(HelpLookup, Order) {
    // A compiled help target is the file, then "::/" and the topic inside it, written with forward
    // slashes even though the file's own path has backslashes.
    const std::string kChmTopic = "nxfilters.chm::/Filters/VornH265Transcoder.htm";
    // At 300 characters this is longer than MAX_PATH (260), so no file name could be built from
    // it.
    const std::string kLong(300, 'x');
    // Expected results: 0 when something was opened, -1 when a list was there but nothing was
    // found and the message box was shown, -3 when there was no list, which is silent. Folders are
    // the outer order and file kinds the inner one: with "{A};{B}", a page in {A} is opened
    // although {B} holds compiled help, which would come first within one folder.
    const Case kCases[] = {
        {"web help answered", 33, Registry::kNoKey, "", {"{M}\\" + std::string(kPage)}, 0, {}},
        {"no key: silent, pages beside the module not tried",
         32,
         Registry::kNoKey,
         "",
         {"{M}\\" + std::string(kPage)},
         -3,
         {}},
        {"key without Path", 2, Registry::kKeyOnly, "", {"{M}\\" + std::string(kPage)}, -3, {}},
        {"empty Path, nothing anywhere",
         2,
         Registry::kText,
         "",
         {},
         -1,
         {{"messagebox", kNotFound}}},
        {"empty Path, page beside the module",
         2,
         Registry::kText,
         "",
         {"{M}\\" + std::string(kPage)},
         0,
         {{"shell", "{M}\\" + std::string(kPage)}}},
        {"compiled help in the first folder wins",
         2,
         Registry::kText,
         "{A};{B};",
         {"{A}\\nxfilters.chm", "{A}\\" + std::string(kPage), "{B}\\nxfilters.chm"},
         0,
         {{"htmlhelp", "{A}\\" + kChmTopic}}},
        {"compiled help in a later folder",
         2,
         Registry::kText,
         "{A};{B}",
         {"{B}\\nxfilters.chm"},
         0,
         {{"htmlhelp", "{B}\\" + kChmTopic}}},
        {"page in the first folder before compiled help in a later one",
         2,
         Registry::kText,
         "{A};{B}",
         {"{A}\\" + std::string(kPage), "{B}\\nxfilters.chm"},
         0,
         {{"shell", "{A}\\" + std::string(kPage)}}},
        {"page before the _UI page",
         2,
         Registry::kText,
         "{A}",
         {"{A}\\" + std::string(kUiPage), "{A}\\" + std::string(kPage)},
         0,
         {{"shell", "{A}\\" + std::string(kPage)}}},
        {"only the _UI page, in a later folder",
         2,
         Registry::kText,
         "{A};{B};",
         {"{B}\\" + std::string(kUiPage)},
         0,
         {{"shell", "{B}\\" + std::string(kUiPage)}}},
        {"an entry's own final backslash is kept, not doubled",
         2,
         Registry::kText,
         "{A}\\",
         {"{A}\\" + std::string(kPage)},
         0,
         {{"shell", "{A}\\" + std::string(kPage)}}},
        {"listed folders empty, _UI page beside the module",
         2,
         Registry::kText,
         "{A};{B}",
         {"{M}\\" + std::string(kUiPage)},
         0,
         {{"shell", "{M}\\" + std::string(kUiPage)}}},
        {"listed folder before the module's",
         2,
         Registry::kText,
         "{B}",
         {"{B}\\" + std::string(kUiPage), "{M}\\" + std::string(kPage)},
         0,
         {{"shell", "{B}\\" + std::string(kUiPage)}}},
        {"compiled help beside the module is not used",
         2,
         Registry::kText,
         "{A}",
         {"{M}\\nxfilters.chm"},
         -1,
         {{"messagebox", kNotFound}}},
        {"an entry too long for any path is passed over",
         2,
         Registry::kText,
         nullptr /* {LONG};{B} */,
         {"{B}\\" + std::string(kPage)},
         0,
         {{"shell", "{B}\\" + std::string(kPage)}}},
    };
    // Fixture and recorder are made anew in each round, so files, registry text and calls of one
    // case cannot decide the next.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HelpFixture fixture;
        ShellRecorder shell;
        shell.SetShellResult(c.webAnswer);
        if (c.registry == Registry::kKeyOnly)
            fixture.CreateKey();
        // A null list stands for the overlong entry followed by {B}. The text is put together here
        // because kLong is built at run time; SetPathText then expands {B}.
        if (c.registry == Registry::kText)
            fixture.SetPathText(c.list ? c.list : kLong + ";{B}");
        for (const std::string& file : c.files)
            fixture.AddFile(file);
        // The lookup takes a writable buffer, since it may replace the name in place, as it does
        // for family names. This name is expected to come back unchanged, which is checked after
        // the calls.
        char name[260];
        std::strcpy(name, kFilterName);
        EXPECT_EQ(c.expected, LaunchFilterHelp(name, FALSE));
        CheckCalls(fixture, shell, c.calls, kFilterName);
        EXPECT_STREQ(kFilterName, name);
    }
}

// The help path list is the value's bytes read as text, whatever its registry type: up
// to the first NUL (a multi-string gives its first string), or to the data's end when
// there is none. Here {A} holds the page and so does the module's folder, which is
// searched when no listed folder has it.
TEST(HelpLookup, PathValueIsReadAsTextWhateverItsType) {
    const std::string kInA = "{A}\\" + std::string(kPage);
    const std::string kBesideModule = "{M}\\" + std::string(kPage);
    struct Case {
        const char* name;
        DWORD type;
        std::string data;  // {A} {B} expanded; the NULs as written
        int expected;
        std::vector<Call> calls;
    };
    const Case kCases[] = {
        {"REG_SZ", REG_SZ, std::string("{A}\0", 4), 0, {{"shell", kInA}}},
        {"REG_SZ without its NUL", REG_SZ, "{A}", 0, {{"shell", kInA}}},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, std::string("{A}\0", 4), 0, {{"shell", kInA}}},
        {"REG_MULTI_SZ: its first string",
         REG_MULTI_SZ,
         std::string("{A}\0{B}\0\0", 10),
         0,
         {{"shell", kInA}}},
        {"REG_MULTI_SZ: the strings after the first are not listed",
         REG_MULTI_SZ,
         std::string("{B}\0{A}\0\0", 10),
         0,
         {{"shell", kBesideModule}}},
        {"REG_BINARY holding text", REG_BINARY, std::string("{A}\0", 4), 0, {{"shell", kInA}}},
        {"REG_BINARY without a NUL", REG_BINARY, "{A}", 0, {{"shell", kInA}}},
        {"REG_BINARY, empty: one empty entry", REG_BINARY, "", 0, {{"shell", kBesideModule}}},
        {"REG_DWORD: text that names no folder",
         REG_DWORD,
         std::string("\x01\0\0\0", 4),
         0,
         {{"shell", kBesideModule}}},
        {"2600 bytes without a NUL leave no room for it",
         REG_BINARY,
         std::string(2600, 'y'),
         -3,
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HelpFixture fixture;
        ShellRecorder shell;
        shell.SetShellResult(2);
        fixture.AddFile(kInA);
        fixture.AddFile(kBesideModule);
        const std::string data = fixture.Expand(c.data);
        fixture.SetPathValue(c.type, data.data(), static_cast<DWORD>(data.size()));
        char name[260];
        std::strcpy(name, kFilterName);
        EXPECT_EQ(c.expected, LaunchFilterHelp(name, FALSE));
        CheckCalls(fixture, shell, c.calls, kFilterName);
    }
}

TEST(HelpLookup, PathValueLongerThanItsBuffer) {
    HelpFixture fixture;
    ShellRecorder shell;
    shell.SetShellResult(2);
    fixture.AddFile("{A}\\" + std::string(kPage));
    // 2600 bytes hold 2599 characters and the NUL.
    std::string list = fixture.Expand("{A};");
    // Pads the list to 2600 characters, which with the NUL makes 2601 bytes, one more than fits.
    list.append(2600 - list.size(), 'y');
    fixture.SetPathText(list);
    char name[260];
    std::strcpy(name, kFilterName);
    // The list is refused as a whole and not cut short: {A} stands at its very start and holds the
    // page, yet nothing is opened.
    EXPECT_EQ(-3, LaunchFilterHelp(name, FALSE));
    CheckCalls(fixture, shell, {}, kFilterName);

    // One character less gives 2599 and the NUL, exactly 2600 bytes. Now the list is read, and {A}
    // is found before the long run of 'y' matters.
    list.pop_back();
    fixture.SetPathText(list);
    shell.Clear();
    EXPECT_EQ(0, LaunchFilterHelp(name, FALSE));
    CheckCalls(fixture, shell, {{"shell", "{A}\\" + std::string(kPage)}}, kFilterName);
}

TEST(HelpLookup, TransformMode) {
    HelpFixture fixture;
    ShellRecorder shell;
    shell.SetShellResult(2);
    fixture.SetPathText("{A}");
    // Both compiled files lie in the same folder, so it is the TRUE argument that picks between
    // them and not which one exists.
    fixture.AddFile("{A}\\nxfilters.chm");
    fixture.AddFile("{A}\\NxTransforms.chm");
    char name[260] = "Video MF Filter";
    EXPECT_EQ(0, LaunchFilterHelp(name, TRUE));
    ASSERT_EQ(2u, shell.Calls().size());
    // "MF" drops out of the name in the web address and in the topic: "Video MF Filter" becomes
    // "Video-Filter" and "VideoFilter". The web folder changes to "transforms", but the topic
    // stays under "/Filters/".
    EXPECT_EQ("https://help.vorntech.example/help/sdk/v22/multimedia/transforms/Video-Filter.html",
              shell.Calls()[0].target);
    EXPECT_EQ("htmlhelp", shell.Calls()[1].opener);
    EXPECT_EQ(fixture.Expand("{A}\\NxTransforms.chm::/Filters/VideoFilter.htm"),
              shell.Calls()[1].target);
}

TEST(HelpLookup, NotFoundInTransformModeNamesTheFiltersHelpFile) {
    HelpFixture fixture;
    ShellRecorder shell;
    shell.SetShellResult(2);
    fixture.SetPathText("{A}");
    char name[260] = "Video MF Filter";
    EXPECT_EQ(-1, LaunchFilterHelp(name, TRUE));
    ASSERT_EQ(2u, shell.Calls().size());
    EXPECT_EQ("messagebox", shell.Calls()[1].opener);
    EXPECT_EQ(
        "The following help files were not found in the help path(s): \n\n"
        "- ...\\Filters\\VideoFilter.htm\n- ...\\Filters\\VideoFilter_UI.htm\n"
        "- ...\\nxfilters.chm\n",
        shell.Calls()[1].target);
    // The caption shows the name as it was passed in, with the "MF" that the file names leave out.
    EXPECT_EQ("Video MF Filter", shell.Calls()[1].caption);
}

TEST(HelpLookup, FamilyNamesAreLookedUpUnderTheirHelpName) {
    HelpFixture fixture;
    ShellRecorder shell;
    // Case does not matter for the match, and "hevc" becomes "H265". The result is written back
    // into this buffer, so it needs room for the help name and cannot be a constant. No shell
    // answer is set: the recorder's initial one counts as success, hence 0 after a single call.
    char name[260] = "vorn hevc VIDEO decoder";
    EXPECT_EQ(0, LaunchFilterHelp(name, FALSE));
    EXPECT_STREQ("Vorn H265 Video Decoder", name);
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(
        "https://help.vorntech.example/help/sdk/v22/multimedia/filters/"
        "Vorn-H265-Video-Decoder.html",
        shell.Calls()[0].target);
}

TEST(HelpLookup, NameTooLong) {
    HelpFixture fixture;
    ShellRecorder shell;
    // With a list in place, -2 can only come from the length and not from a missing list.
    fixture.SetPathText("{A}");
    // 262 bytes hold 261 characters and the NUL. The length is checked before anything is opened,
    // so not even the web call is recorded.
    std::vector<char> name(262, 'n');
    name[261] = 0;
    EXPECT_EQ(-2, LaunchFilterHelp(name.data(), FALSE));
    EXPECT_EQ(-2, OpenWebHelp(name.data(), FALSE));
    EXPECT_TRUE(shell.Calls().empty());
}

TEST(HelpLookup, OpenWebHelpResults) {
    ShellRecorder shell;
    struct Case {
        INT_PTR answer;
        int expected;
    };
    // 32 and 33 lie on either side of the shell's limit for success. Here -1 means that the shell
    // refused, whereas from LaunchFilterHelp it means that no help file was found.
    const Case kCases[] = {{33, 0}, {32, -1}, {0, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        shell.SetShellResult(c.answer);
        EXPECT_EQ(c.expected, OpenWebHelp(kFilterName, FALSE));
    }
    EXPECT_EQ(-3, OpenWebHelp(nullptr, FALSE));
    // One call for each answer in the table; the null name was turned away before reaching the
    // shell.
    EXPECT_EQ(3u, shell.Calls().size());
}

}  // namespace
}  // namespace about_test
