#include "dshowutil/system/os_version.h"

namespace {

constexpr BYTE kWorkstation = 1;  // VER_NT_WORKSTATION

}  // namespace

int OsVersionCodeOf(DWORD major, DWORD minor, BYTE productType) {
    if (major == 10) {
        return OS_VERSION_10;
    }
    if (major == 6) {
        switch (minor) {
            case 3:
                return OS_VERSION_8_1;
            case 2:
                return OS_VERSION_8;
            case 1:
                return OS_VERSION_7;
            default:
                return OS_VERSION_OTHER;
        }
    }
    if (major == 5 && (minor == 1 || (minor == 2 && productType == kWorkstation))) {
        return OS_VERSION_XP;
    }
    return OS_VERSION_OTHER;
}
