/*
 * Builds a web address around a component's name, folding a local copy so that the caller's string
 * stays untouched.
 */
#include "about/about_link.h"

#include <cstring>

#include "about/help_text.h"

const char kAboutSiteText[] = "www.vorntech.example";

namespace {

constexpr char kLinkPrefix[] =
    "https://www.vorntech.example/"
    "?utm_source=vt-h265&utm_medium=about_dialog&utm_campaign=";
constexpr char kSrcOrigin[] = "&SrcOrigin=";

}  // namespace

void FoldLinkName(char* name) {
    if (!name)
        return;
    if (char* open = std::strchr(name, '(')) {
        while (open > name && open[-1] == ' ')
            open--;
        *open = 0;
    }
    ReplaceChar(name, ' ', '-');
    ReplaceChar(name, '/', '-');
    ReplaceChar(name, '.', '-');
    // Comes after the cut at '(', so a bracketed part survives where a parenthesised one is
    // dropped: "A [b]" becomes "A-(b)", while "A (b)" becomes "A".
    ReplaceChar(name, '[', '(');
    ReplaceChar(name, ']', ')');
}

void BuildAboutLink(char* out, int cb, const char* name) {
    if (!out || cb < 1)
        return;
    char folded[kLinkNameBytes];
    CopyBounded(folded, sizeof(folded), name);
    FoldLinkName(folded);
    CopyBounded(out, cb, kLinkPrefix);
    AppendBounded(out, cb, folded);
    AppendBounded(out, cb, kSrcOrigin);
    AppendBounded(out, cb, folded);
}
