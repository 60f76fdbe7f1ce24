#include "hevc/syntax/h265_vps.h"

void ClearVpsRecord(H265VpsRecord* vps) {
    // Moving a fresh record in releases the HRD array; a fresh record holds no VPS.
    *vps = H265VpsRecord();
}
