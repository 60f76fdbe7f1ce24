// Against the test run's private Wine prefix, which reports Windows 7 (6.1) and holds no
// InstallationType value until a test writes one.
#include <gtest/gtest.h>

#include "dshowutil/system/number_placeholder.h"
#include "dshowutil/system/os_version.h"

namespace {

constexpr char kKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Each test starts and ends without the value, so neither an aborted run nor a neighbouring test
// can decide what IsServerInstallation reads. The fixture writes to HKEY_LOCAL_MACHINE, so the key
// must be writable for the account running the tests.
class InstallationTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WRITE, &key_));
        RegDeleteValueA(key_, "InstallationType");
    }
    void TearDown() override {
        RegDeleteValueA(key_, "InstallationType");
        RegCloseKey(key_);
    }
    void Write(const char* text) {
        // The size counts the terminating zero, as REG_SZ data requires: "Server" is stored as 7
        // bytes.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key_, "InstallationType", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1));
    }
    HKEY key_ = nullptr;
};

TEST(OsVersionTest, WineReportsWindows7) {
    EXPECT_EQ(OS_VERSION_7, GetOsVersionCode());
}

TEST_F(InstallationTypeTest, ReadsTheValue) {
    // Starting from TRUE shows that the failing call itself sets the output to FALSE.
    BOOL server = TRUE;
    EXPECT_EQ((HRESULT)0x80070002, IsServerInstallation(&server));  // ERROR_FILE_NOT_FOUND
    EXPECT_FALSE(server);
    struct Case {
        const char* text;
        BOOL server;
    };
    const Case kCases[] = {
        {"Server", TRUE}, {"SERVER", TRUE}, {"Client", FALSE}, {"Server Core", FALSE}};
    for (const Case& c : kCases) {
        Write(c.text);
        // 7 is neither TRUE nor FALSE, so a result left over from the previous case cannot pass.
        server = 7;
        EXPECT_EQ(S_OK, IsServerInstallation(&server)) << c.text;
        EXPECT_EQ(c.server, server) << c.text;
    }
    // 300 characters are stored as 301 bytes, more than the reader accepts; the call reports an
    // error instead of judging a shortened text.
    std::string tooLong(300, 's');
    Write(tooLong.c_str());
    EXPECT_EQ((HRESULT)0x800700EA, IsServerInstallation(&server));  // ERROR_MORE_DATA
    EXPECT_FALSE(server);
    EXPECT_EQ(E_POINTER, IsServerInstallation(nullptr));
}

TEST(NumberPlaceholderDlgTest, ReplacesTheItemsText) {
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, parent);
    // For a WS_CHILD window the menu argument carries the control identifier, here 101, by which
    // the function under test finds the item.
    HWND item = CreateWindowExA(0, "STATIC", "Copyright %d Vorn", WS_CHILD, 0, 0, 10, 10, parent,
                                (HMENU)(INT_PTR)101, GetModuleHandleA(nullptr), nullptr);
    HWND empty = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent,
                                 (HMENU)(INT_PTR)102, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, item);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(S_OK, ReplaceNumberPlaceholderInDlgItem(parent, 101));
    char text[64];
    GetWindowTextA(item, text, sizeof(text));
    EXPECT_STREQ("Copyright 2021 Vorn", text);
    // Two different failures give E_FAIL: item 102 exists but has no text, while no child has the
    // identifier 103.
    EXPECT_EQ(E_FAIL, ReplaceNumberPlaceholderInDlgItem(parent, 102));
    EXPECT_EQ(E_FAIL, ReplaceNumberPlaceholderInDlgItem(parent, 103));
    // Destroying the parent also destroys both child windows.
    DestroyWindow(parent);
}

}  // namespace
