// Feeds bytes to the help lookup's text rules as the registry would hand them over: the
// help path list split into entries and each joined with the help file names, and the
// component name made into topics, page names and the About link. Every buffer is
// exactly as large as the lookup's, so the address checker sees any write past one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "about/about_link.h"
#include "about/help_text.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The list as the lookup reads it: at most 2600 bytes, the last one the NUL.
constexpr size_t kListBytes = 2600;

bool Terminated(const char* s, int cb) {
    return std::memchr(s, 0, static_cast<size_t>(cb)) != nullptr;
}

void RunList(const char* list) {
    int entries = -1;
    Check(CountListEntries(list, ';', &entries) == 0);
    Check(entries >= 0 && static_cast<size_t>(entries) <= std::strlen(list) + 1);
    for (int i = 0; i < entries; i++) {
        std::unique_ptr<char[]> dir(new char[kHelpTextBytes]);
        int got = GetListEntry(list, i, ';', dir.get(), kHelpTextBytes);
        Check(got == 0 || got == -4);
        Check(Terminated(dir.get(), kHelpTextBytes));
        if (got != 0)
            continue;
        for (const char* file : {"nxfilters.chm", "Filters\\VornH265Transcoder_UI.htm"}) {
            std::unique_ptr<char[]> path(new char[kHelpTextBytes]);
            if (JoinHelpPath(dir.get(), file, path.get(), kHelpTextBytes))
                Check(std::strlen(path.get()) < kHelpTextBytes);
            else
                Check(path[0] == 0);
        }
    }
    std::unique_ptr<char[]> out(new char[kHelpTextBytes]);
    Check(GetListEntry(list, entries + 1, ';', out.get(), kHelpTextBytes) == -2 || entries == 0);
}

void RunName(const char* name) {
    std::unique_ptr<char[]> out(new char[kHelpTextBytes]);
    for (BOOL transform : {FALSE, TRUE}) {
        int local = MakeLocalTopic(name, transform, out.get(), kHelpTextBytes);
        Check((local == 0 || local == -4) && Terminated(out.get(), kHelpTextBytes));
        int web = MakeWebTopic(name, transform, out.get(), kHelpTextBytes);
        Check((web == 0 || web == -4) && Terminated(out.get(), kHelpTextBytes));
    }
    for (int ui : {0, 1}) {
        int page = MakeHelpPageName(name, out.get(), ui, kHelpTextBytes);
        Check(page == 0 || page == -1 || page == -4);
    }
    std::unique_ptr<char[]> link(new char[kHelpTextBytes]);
    BuildAboutLink(link.get(), kHelpTextBytes, name);
    Check(Terminated(link.get(), kHelpTextBytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = size < kListBytes - 1 ? size : kListBytes - 1;
    std::unique_ptr<char[]> list(new char[n + 1]);
    std::memcpy(list.get(), data, n);
    list[n] = 0;
    RunList(list.get());
    RunName(list.get());
    return 0;
}
