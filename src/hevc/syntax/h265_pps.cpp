/*
 * Resets a PPS record by assigning a default-constructed one over it.
 */
#include "hevc/syntax/h265_pps.h"

void ClearPpsRecord(H265PpsRecord* pps) {
    *pps = H265PpsRecord();
}
