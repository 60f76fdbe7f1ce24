// The About page's web link: the product site with the component's name in the query.
#pragma once

#include "platform/vt_platform.h"

// Bytes of the copy of the name that the link is folded from, the NUL included: a
// longer name is cut to its first 99 characters.
constexpr int kLinkNameBytes = 100;

// The web site's address, as the link control shows it.
extern const char kAboutSiteText[];

// The About web link for name into out (cb bytes): the link prefix, the folded name,
// "&SrcOrigin=", the folded name again. A link longer than cb - 1 characters is cut;
// out is always terminated. Nothing is written for a NULL out or cb below 1; a NULL
// name counts as empty.
void BuildAboutLink(char* out, int cb, const char* name);

// The folding of the name that the link carries, in place: the text from the first '('
// on goes, with the blanks directly in front of it; then blanks, '/' and '.' become '-',
// '[' becomes '(' and ']' becomes ')'.
void FoldLinkName(char* name);
