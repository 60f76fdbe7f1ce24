// The entry points: switches, the exact line formats, and the limits of the buffers.
#include <cstring>
#include <string>

#include "common/other_thread.h"
#include "trace_test_support.h"

namespace trace_test {
namespace {

using Off = TraceTest;

// With the master switch off each entry point is called once. None may reach the output, and the
// two HRESULT calls must leave the switches as they found them.
TEST_F(Off, NothingIsFormattedOrOutputByDefault) {
    // 0x10 is the value the switches start with. TRACE_ENABLED is not part of it, which is why the
    // calls below are silent.
    EXPECT_EQ(0x10u, TraceFlags);
    TracePrintf("\n%s", "text");
    TraceError("message", 1, "file.cpp");
    TraceLocation(2, "file.cpp", "%d", 3);
    // The code comes back even with tracing off, so a caller can write the call into its return
    // statement without changing its result.
    EXPECT_EQ(E_FAIL, TraceHResult(E_FAIL, 10, "file.cpp"));
    TraceHResultWithThread(E_FAIL, 11, "file.cpp");
    EXPECT_TRUE(SeenLines().empty());
    EXPECT_EQ(0x10u, TraceFlags);
}

// The codes mix success, well-known failures and a made-up value. While tracing is off the text is
// empty whatever the code is, so a name cannot slip into a message.
TEST_F(Off, TraceTextIsEmptyForEveryCode) {
    const DWORD codes[] = {0x00000000U, 0x80004005U, 0x80072746U, 0x8005F005U, 0x12345678U};
    for (DWORD code : codes)
        EXPECT_STREQ("", HResultToTraceText(static_cast<HRESULT>(code))) << code;
    // The bit is added to the switches already set. The same function then gives the name, which
    // shows that it looks at the switches on each call.
    TraceFlags |= TRACE_ENABLED;
    EXPECT_STREQ("E_FAIL", HResultToTraceText(E_FAIL));
}

// These bits only choose where a line goes and what stands before it. Without TRACE_ENABLED they
// must not start any output on their own.
TEST_F(Off, OutputSwitchesWithoutTheMasterSwitchDoNothing) {
    TraceFlags = TRACE_TO_DEBUGGER | TRACE_TIME | TRACE_THREAD | TRACE_HANDLES;
    TracePrintf("\nline");
    TraceError("message", 1, "file.cpp");
    EXPECT_TRUE(SeenLines().empty());
}

// The flags of a row replace all switches, so a row states every bit its line depends on.
struct LineCase {
    const char* name;
    DWORD flags;
    const char* expected;
};

// TraceError("bad type", 42, "filter.cpp") and TraceHResult(E_FAIL, 10, "src.cpp"): the
// leading line feed becomes CR LF in the prefix; the trailing one stays for the writer.
// Prefix values: 13:05:09.042, 87 handles ("%4d ": two blanks, 87, a blank), thread 0x1a2c.
const LineCase kErrorLines[] = {
    {"no prefix switches", TRACE_ENABLED, "\r\n filter.cpp(42): Error: bad type \n"},
    {"time", TRACE_ENABLED | TRACE_TIME, "\r\n13:05:09.042:  filter.cpp(42): Error: bad type \n"},
    {"thread", TRACE_ENABLED | TRACE_THREAD, "\r\n00001a2c:  filter.cpp(42): Error: bad type \n"},
    {"time, handles, thread", TRACE_ENABLED | TRACE_TIME | TRACE_HANDLES | TRACE_THREAD,
     "\r\n13:05:09.042:   87 00001a2c:  filter.cpp(42): Error: bad type \n"},
};

// The handles row has two blanks before the file name: one ends the "%4d " field, the other begins
// the message itself. Without a prefix only the second is there.
const LineCase kHResultLines[] = {
    {"no prefix switches", TRACE_ENABLED, "\r\n src.cpp(10): Vorn Error: E_FAIL \n"},
    {"handles", TRACE_ENABLED | TRACE_HANDLES, "\r\n  87  src.cpp(10): Vorn Error: E_FAIL \n"},
    {"time, handles, thread", TRACE_ENABLED | TRACE_TIME | TRACE_HANDLES | TRACE_THREAD,
     "\r\n13:05:09.042:   87 00001a2c:  src.cpp(10): Vorn Error: E_FAIL \n"},
};

using Lines = TraceTest;

TEST_F(Lines, TraceErrorFormat) {
    for (const LineCase& c : kErrorLines) {
        SeenLines().clear();
        // Forget the previous row's time stamp. A gap of more than 100 ms since the last stamp
        // adds an empty line, so a row must not depend on the one before it.
        TraceResetLastStamp();
        TraceFlags = c.flags;
        TraceError("bad type", 42, "filter.cpp");
        // This has to be an ASSERT, since the next line reads element 0.
        ASSERT_EQ(1u, SeenLines().size()) << c.name;
        EXPECT_EQ(c.expected, SeenLines()[0]) << c.name;
    }
}

TEST_F(Lines, TraceHResultFormatAndResult) {
    for (const LineCase& c : kHResultLines) {
        SeenLines().clear();
        TraceResetLastStamp();
        TraceFlags = c.flags;
        EXPECT_EQ(E_FAIL, TraceHResult(E_FAIL, 10, "src.cpp")) << c.name;
        ASSERT_EQ(1u, SeenLines().size()) << c.name;
        EXPECT_EQ(c.expected, SeenLines()[0]) << c.name;
    }
}

// The thread id appears although TRACE_THREAD is off, because the call forces that bit for its own
// line. Afterwards the switches hold exactly what they held before.
TEST_F(Lines, TraceHResultWithThreadGivesTheBitBack) {
    TraceFlags = TRACE_ENABLED;
    TraceHResultWithThread(E_POINTER, 3, "a.cpp");
    ASSERT_EQ(1u, SeenLines().size());
    EXPECT_EQ("\r\n00001a2c:  a.cpp(3): Vorn Error: E_POINTER \n", SeenLines()[0]);
    EXPECT_EQ(TRACE_ENABLED, TraceFlags);
}

// Unlike TraceError, TraceLocation puts nothing behind the message: the expected lines end with
// the caller's own text and have no closing line feed.
TEST_F(Lines, TraceLocationFormatsTheMessageBehindTheLocation) {
    TraceFlags = TRACE_ENABLED;
    TraceLocation(7, "a.cpp", "value %d of %s", 5, "six");
    // A per cent sign in the file name is text, not a conversion.
    TraceLocation(8, "100%s.cpp", "plain");
    ASSERT_EQ(2u, SeenLines().size());
    EXPECT_EQ("\r\n a.cpp(7): value 5 of six", SeenLines()[0]);
    EXPECT_EQ("\r\n 100%s.cpp(8): plain", SeenLines()[1]);
}

// Only a leading line feed asks for a prefix. Text without one continues the current line, so even
// with every prefix switch on nothing is put before it.
TEST_F(Lines, TextWithoutLeadingLineFeedIsUnchanged) {
    TraceFlags = TRACE_ENABLED | TRACE_TIME | TRACE_THREAD | TRACE_HANDLES;
    TracePrintf("continued %d\n", 4);
    ASSERT_EQ(1u, SeenLines().size());
    EXPECT_EQ("continued 4\n", SeenLines()[0]);
}

// TraceAlways is tried as well because it forces tracing on for its message; a null format must
// stop it all the same.
TEST_F(Lines, NullFormatDoesNothing) {
    TraceFlags = TRACE_ENABLED;
    const char* none = nullptr;
    TracePrintf(none, 1);
    TraceAlways(none, 1);
    EXPECT_TRUE(SeenLines().empty());
}

TEST_F(Lines, TraceAlwaysPutsBackExactlyItsFourBits) {
    const DWORD forced = TRACE_TIME | TRACE_THREAD | TRACE_ENABLED | TRACE_TO_DEBUGGER;
    // Starting from 0, all four bits must go again. Starting from TRACE_TIME, that bit must stay,
    // so clearing the four afterwards would not do. The high bit and TRACE_EXACT_SIZES show that
    // other bits survive.
    const DWORD starts[] = {0, TRACE_EXACT_SIZES | TRACE_HANDLES, TRACE_TIME | 0x80000000U,
                            forced | TRACE_EXACT_SIZES};
    for (DWORD start : starts) {
        SeenLines().clear();
        TraceResetLastStamp();
        TraceFlags = start;
        TraceAlways("\nalways %d", 1);
        EXPECT_EQ(start, TraceFlags) << start;
        ASSERT_EQ(1u, SeenLines().size());
        // The two parts are searched for separately because the row with TRACE_HANDLES has the
        // handle count between the time and the thread id.
        EXPECT_NE(std::string::npos, SeenLines()[0].find("13:05:09.042: ")) << start;
        EXPECT_NE(std::string::npos, SeenLines()[0].find("00001a2c: always 1")) << start;
    }
}

// While a one-message call is inside its output, another thread traces: it must see
// the module's switches as they are, not the bits forced for that one message.
bool g_bOtherThreadTraced = false;
// The switches as the watcher reads them in the middle of the outer call. It is a global because
// the watcher is a plain function and can carry no state of its own.
DWORD g_flagsSeenInside = 0;

void WatchAndTraceFromAnotherThread(const char* line) {
    SeenLines().push_back(line);
    if (g_bOtherThreadTraced)
        return;
    g_bOtherThreadTraced = true;
    g_flagsSeenInside = TraceFlags;
    vt_test::RunOnAnotherThread([] { TracePrintf("\nother thread"); });
}

TEST_F(Lines, ForcedBitsStayWithTheirOneMessage) {
    struct Case {
        const char* name;
        DWORD flags;
        void (*call)();
        std::vector<std::string> expected;
    };
    // The first row expects one line, since the other thread finds tracing off. The second expects
    // two, the forced thread id on the first only.
    const Case kCases[] = {
        {"TraceAlways with tracing off: the other thread traces nothing",
         kTraceFlagsInitial,
         [] { TraceAlways("\nalways"); },
         {"\r\n13:05:09.042: 00001a2c: always"}},
        {"TraceHResultWithThread: the other thread's line has no thread id",
         TRACE_ENABLED,
         [] { TraceHResultWithThread(E_FAIL, 5, "a.cpp"); },
         {"\r\n00001a2c:  a.cpp(5): Vorn Error: E_FAIL \n", "\r\nother thread"}},
    };
    for (const Case& c : kCases) {
        SeenLines().clear();
        TraceResetLastStamp();
        // Without this the second case would start no thread and would compare the switches seen
        // in the first.
        g_bOtherThreadTraced = false;
        TraceFlags = c.flags;
        TraceSetLineWatcher(WatchAndTraceFromAnotherThread);
        c.call();
        TraceSetLineWatcher(nullptr);
        EXPECT_EQ(c.flags, g_flagsSeenInside) << c.name;
        EXPECT_EQ(c.flags, TraceFlags) << c.name;
        EXPECT_EQ(c.expected, SeenLines()) << c.name;
    }
}

// The prefix counts towards the limit. It takes 2 + 14 + 5 + 10 = 31 characters here, which leaves
// 2016 for the text. In the last two calls the file name alone is longer than that, so everything
// behind it is lost, the closing line feed of TraceError included.
TEST_F(Lines, LongMessageIsCutTo2047Characters) {
    TraceFlags = TRACE_ENABLED | TRACE_TIME | TRACE_HANDLES | TRACE_THREAD;
    std::string longText(3000, 'x');
    TracePrintf("%s", longText.c_str());
    TracePrintf("\n%s", longText.c_str());
    TraceLocation(1, longText.c_str(), "%s", longText.c_str());
    TraceError(longText.c_str(), 1, longText.c_str());
    ASSERT_EQ(4u, SeenLines().size());
    EXPECT_EQ(std::string(2047, 'x'), SeenLines()[0]);
    for (size_t i = 1; i < SeenLines().size(); i++) {
        EXPECT_EQ(2047u, SeenLines()[i].size()) << i;
        EXPECT_EQ(0u, SeenLines()[i].find("\r\n13:05:09.042:   87 00001a2c: ")) << i;
    }
}

TEST(TraceFilePath, StartsAtTheDefaultAndTakesOnlyWhatFits) {
    const WCHAR expected[] = {'c', ':', '\\', 'V', 'o', 'r', 'n', 'T', 'r',
                              'a', 'c', 'e',  '.', 't', 'x', 't', 0};
    ASSERT_EQ(0, std::memcmp(expected, TraceFilePath, sizeof(expected)));
    // Room for kTracePathSize characters and a NUL, which is one character more than the path
    // buffer can take.
    WCHAR tooLong[kTracePathSize + 1];
    for (int i = 0; i < kTracePathSize; i++)
        tooLong[i] = 'a';
    tooLong[kTracePathSize] = 0;
    EXPECT_EQ(E_INVALIDARG, TraceSetFilePath(tooLong));
    EXPECT_EQ(E_POINTER, TraceSetFilePath(nullptr));
    // Both refused calls must leave the old path whole, not half overwritten. The comparison
    // covers the terminating 0 too.
    EXPECT_EQ(0, std::memcmp(expected, TraceFilePath, sizeof(expected)));
    tooLong[kTracePathSize - 1] = 0;  // 259 characters and the NUL fit
    EXPECT_EQ(S_OK, TraceSetFilePath(tooLong));
    EXPECT_EQ(0, TraceFilePath[kTracePathSize - 1]);
    // The path is shared by the whole process, so the default goes back for later tests and for
    // the first check of this one.
    EXPECT_EQ(S_OK, TraceSetFilePath(expected));
}

}  // namespace
}  // namespace trace_test
