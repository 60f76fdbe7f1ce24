// The naming tables and their lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "common/other_thread.h"
#include "trace/result_names.h"
#include "trace/trace.h"

namespace {

// One naming table under test. The same checks run over each entry of kTables, so a further table
// needs only a row there.
struct Table {
    const char* name;
    const CodeName* rows;
    int count;
    int expectedCount;  // the rows listed for each table
};

const Table kTables[] = {
    {"HRESULT", kHResultNames, kHResultNameCount, 121},
    {"Winsock", kWinsockNames, kWinsockNameCount, 89},
};

TEST(NamingTables, AscendingDistinctAndEveryRowFound) {
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        // The count is checked before the loop and stops the test if it is off, so an added or
        // lost row is reported once and not as a string of row failures.
        ASSERT_EQ(t.expectedCount, t.count);
        for (int i = 0; i < t.count; i++) {
            ASSERT_NE(nullptr, t.rows[i].text);
            EXPECT_NE(0u, std::strlen(t.rows[i].text));
            if (i > 0) {
                // Codes must rise strictly from row to row, which rules out duplicates too; with a
                // duplicate, one of the two rows could not be returned by the lookup below.
                EXPECT_LT(t.rows[i - 1].code, t.rows[i].code) << "row " << i;
            }
            EXPECT_EQ(&t.rows[i], FindCodeName(t.rows[i].code, t.rows, t.count)) << "row " << i;
        }
    }
}

// A row of its own has to win over the range rules and the hex fallback, whatever its code.
TEST(NamingTables, EveryHResultRowIsItsCodesText) {
    for (int i = 0; i < kHResultNameCount; i++)
        EXPECT_STREQ(kHResultNames[i].text,
                     HResultToText(static_cast<HRESULT>(kHResultNames[i].code)));
}

TEST(NamingTables, EveryWinsockRowIsItsErrorsText) {
    for (int i = 0; i < kWinsockNameCount; i++) {
        // For example 10054 is 0x2746, so the row must be found both from the plain error 10054
        // and from the HRESULT 0x80072746.
        DWORD code = kWinsockNames[i].code;
        EXPECT_STREQ(kWinsockNames[i].text, WinsockErrorToText(static_cast<int>(code)));
        // The same error as a Win32 HRESULT, 0x80070000 | code.
        EXPECT_STREQ(kWinsockNames[i].text,
                     HResultToText(static_cast<HRESULT>(0x80070000U | code)));
    }
}

// Fixes the form of each row: a name that starts with WSA, " = ", then a sentence without its
// final full stop. New rows have to keep it.
TEST(NamingTables, WinsockRowsAreNameEqualsSentence) {
    for (int i = 0; i < kWinsockNameCount; i++) {
        const char* text = kWinsockNames[i].text;
        SCOPED_TRACE(text);
        EXPECT_EQ(0, std::strncmp(text, "WSA", 3));
        EXPECT_NE(nullptr, std::strstr(text, " = "));
        // Reading the last character needs a text that is not empty, which the first test checks
        // for each row.
        EXPECT_NE('.', text[std::strlen(text) - 1]);
    }
}

struct TextCase {
    const char* name;
    // Unsigned, so codes with the top bit set can be written as plain hex; the tests cast them to
    // HRESULT for the call.
    DWORD code;
    const char* expected;
};

// The cases cover the rules in turn. An exact row comes first; then come the ranges, which build a
// text from the low bits: 0x80072AF8 has 0x2AF8 = 11000 in its low 16 bits, and 0x8005F005 has 5
// in its low 12 bits, shown as -5. Anything else is eight hex digits. Both ends of each range are
// listed, and 0x8007270F (9999) is one below the Winsock range.
const TextCase kHResultTexts[] = {
    {"first row", 0x00000000U, "S_OK"},
    {"last row", 0xFEDCBA98U, "E_ABORTED_BY_DOWNSTREAM_FILTER"},
    {"this filter's abort", 0xFEDCBA97U, "E_ABORTED_BY_THIS_FILTER"},
    {"plain name", 0x80004005U, "E_FAIL"},
    {"name with description", 0x00050055U,
     "NXMD_S_WRONG_STATE - The change was successful, but will take effect the next time you "
     "run the graph"},
    {"asynchronous moniker", 0x000401E8U,
     "MK_S_ASYNCHRONOUS - Operation succeeded, but will complete asynchronously"},
    {"Win32 form", 0x80070002U, "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
    {"delay load", 0xC06D007EU,
     "VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND) - One or more delay loaded "
     "modules are missing"},
    // 10054 = 0x2746
    {"Winsock row as HRESULT", 0x80072746U,
     "WSAECONNRESET = An existing connection was forcibly closed by the remote host"},
    // 11000 = 0x2AF8: inside the Winsock range, without a row
    {"Winsock gap", 0x80072AF8U, "Unknown Winsock error (11000=0x00002AF8)"},
    {"Winsock range start", 0x80072710U, "Unknown Winsock error (10000=0x00002710)"},
    // 11999 = 0x2EDF
    {"Winsock range end", 0x80072EDFU, "Unknown Winsock error (11999=0x00002EDF)"},
    {"raster range start", 0x8005F000U, "Nimbrox Raster Error (0)"},
    {"raster code 5", 0x8005F005U, "Nimbrox Raster Error (-5)"},
    // 0xFFF = 4095
    {"raster range end", 0x8005FFFFU, "Nimbrox Raster Error (-4095)"},
    {"gap between rows", 0x00000008U, "0x00000008"},
    {"no rule", 0x12345678U, "0x12345678"},
    {"all ones", 0xFFFFFFFFU, "0xFFFFFFFF"},
    {"just below the Winsock range", 0x8007270FU, "0x8007270F"},
};

TEST(HResultToText, RowsRangesAndFallbacks) {
    for (const TextCase& c : kHResultTexts)
        EXPECT_STREQ(c.expected, HResultToText(static_cast<HRESULT>(c.code))) << c.name;
}

// A built text belongs to the thread that asked for it: another thread's call does not
// overwrite it while the first caller still reads it.
TEST(HResultToText, BuiltTextsArePerThread) {
    const char* code = HResultToText(static_cast<HRESULT>(0x12345678U));
    const char* winsock = WinsockErrorToText(10000);
    vt_test::RunOnAnotherThread([] {
        HResultToText(static_cast<HRESULT>(0x87654321U));
        HResultToText(static_cast<HRESULT>(0x8005F00AU));
        WinsockErrorToText(11000);
    });
    EXPECT_STREQ("0x12345678", code);
    EXPECT_STREQ("Unknown Winsock error (10000=0x00002710)", winsock);
}

struct WinsockCase {
    const char* name;
    int error;
    const char* expected;
};

// The lookup uses the low 16 bits, but a fallback text shows the whole value. 0x10000 + 10004 is
// 75540 and still finds row 10004; -1 is looked up as 65535, has no row, and is shown as -1 and
// 0xFFFFFFFF.
const WinsockCase kWinsockTexts[] = {
    {"first row", 10004,
     "WSAEINTR = A blocking operation was interrupted by a call to WSACancelBlockingCall"},
    {"only the low 16 bits are looked up", 0x10000 + 10004,
     "WSAEINTR = A blocking operation was interrupted by a call to WSACancelBlockingCall"},
    {"open sockets", 10024, "WSAEMFILE = Too many open sockets"},
    {"host", 11001, "WSAHOST_NOT_FOUND = No such host is known"},
    {"no row", 10000, "Unknown Winsock error (10000=0x00002710)"},
    // the whole value twice: 0x10000 + 10000 = 75536 = 0x12710
    {"no row, high bits kept in the text", 0x10000 + 10000,
     "Unknown Winsock error (75536=0x00012710)"},
    {"minus one", -1, "Unknown Winsock error (-1=0xFFFFFFFF)"},
};

TEST(WinsockErrorToText, RowsAndFallbacks) {
    for (const WinsockCase& c : kWinsockTexts)
        EXPECT_STREQ(c.expected, WinsockErrorToText(c.error)) << c.name;
}

TEST(WinsockErrorToText, SpellingOfTheUnknownPolicyObjectRow) {
    // Compares 23 characters: 20 of the name and 3 of " = ". The spelling EUNKOWN is the one in
    // the Windows headers, so correcting it in the table would break a search for the real
    // constant.
    EXPECT_EQ(0, std::strncmp(WinsockErrorToText(11024), "WSA_QOS_EUNKOWNPSOBJ = ", 23));
}

// Five rows with gaps between the codes, so a miss can fall before, between and after them.
// FindCodeName needs the codes in ascending order.
const CodeName kSmall[] = {{2, "two"}, {5, "five"}, {9, "nine"}, {14, "fourteen"}, {20, "twenty"}};

struct FindCase {
    const char* name;
    DWORD code;
    const char* expected;  // NULL: no row
};

// Each of the five rows is looked up once, so every position in the table is reached. The misses
// include 19, just before the last row, and the largest DWORD.
const FindCase kFinds[] = {
    {"first", 2, "two"},
    {"last", 20, "twenty"},
    {"middle", 9, "nine"},
    {"second", 5, "five"},
    {"fourth", 14, "fourteen"},
    {"below the first", 1, nullptr},
    {"above the last", 21, nullptr},
    {"gap", 7, nullptr},
    {"gap before the last", 19, nullptr},
    {"far above", 0xFFFFFFFFU, nullptr},
};

TEST(FindCodeName, EndsMiddleAndMisses) {
    for (const FindCase& c : kFinds) {
        // The 5 is the number of rows in kSmall and must follow it if rows are added.
        const CodeName* row = FindCodeName(c.code, kSmall, 5);
        if (c.expected) {
            ASSERT_NE(nullptr, row) << c.name;
            EXPECT_STREQ(c.expected, row->text) << c.name;
        } else {
            EXPECT_EQ(nullptr, row) << c.name;
        }
    }
}

TEST(FindCodeName, OneRowEmptyAndNullTables) {
    EXPECT_EQ(&kSmall[0], FindCodeName(2, kSmall, 1));
    // The count decides what is searched, not the array: code 5 is in the second row, but a count
    // of 1 hides it.
    EXPECT_EQ(nullptr, FindCodeName(5, kSmall, 1));
    EXPECT_EQ(nullptr, FindCodeName(2, kSmall, 0));
    // A null table must be a plain miss even when the count claims rows, so it may not be read.
    EXPECT_EQ(nullptr, FindCodeName(2, nullptr, 5));
}

}  // namespace
