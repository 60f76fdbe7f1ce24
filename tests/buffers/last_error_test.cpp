// The last Win32 error as an HRESULT.
#include <gtest/gtest.h>

#include "buffers/last_error.h"

TEST(LastError, MapsToTheWin32Facility) {
    struct Case {
        const char* name;
        DWORD error;
        HRESULT expected;
    };
    // Codes from 1 to 0xFFFF are joined to 0x80070000, so 80 (0x50) gives 0x80070050. Zero stays
    // S_OK, and a value that is already a failure HRESULT passes through unchanged.
    const Case kCases[] = {
        {"no error", 0, S_OK},
        {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, (HRESULT)0x80070002},
        {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED, (HRESULT)0x80070005},
        {"ERROR_FILE_EXISTS", ERROR_FILE_EXISTS, (HRESULT)0x80070050},
        // Only the low 16 bits are kept: 0x12345 -> 0x2345.
        {"code past 16 bits", 0x12345, (HRESULT)0x80072345},
        {"already an HRESULT", (DWORD)E_FAIL, E_FAIL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set directly before the call, because other API calls in between could overwrite the
        // thread's last error.
        SetLastError(c.error);
        EXPECT_EQ(HResultFromLastError(), c.expected);
    }
}
