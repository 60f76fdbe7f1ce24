/*
 * Looks a code up in a sorted table by testing both end rows, then halving the open range between
 * them.
 */
#include "trace/code_name.h"

const CodeName* FindCodeName(DWORD code, const CodeName* table, int count) {
    if (!table || count < 1)
        return nullptr;
    // Both ends first: the search below never looks at the last row.
    if (code == table[0].code)
        return &table[0];
    if (code == table[count - 1].code)
        return &table[count - 1];
    if (code < table[0].code || code > table[count - 1].code)
        return nullptr;
    int lo = 0;
    int hi = count - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        // lo and hi are rows already tested, so once hi is lo + 1 nothing is left between them.
        if (mid == lo)
            return nullptr;
        if (table[mid].code == code)
            return &table[mid];
        if (table[mid].code > code)
            hi = mid;
        else
            lo = mid;
    }
    return nullptr;
}
