// The shared writer under Wine: the file's byte-order mark and line ends, modules
// sharing one writer, reference counts, detaching, and the flush timer.
#include <gtest/gtest.h>

#include "common/test_files.h"
#include "trace/shared_trace_log.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

TEST(TraceWriterFile, MarkOnceOnAnEmptyFileAndCrLfLineEnds) {
    std::string path = FreshTracePath("bom_crlf");
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    // a LF b CR c CR LF d is stored as a CR LF b CR LF c CR LF d.
    writer->Append("a\nb\rc\r\nd", &a.module);
    writer->Flush(FALSE);
    EXPECT_EQ(std::string(kBom) + "a\r\nb\r\nc\r\nd", ReadText(path));
    writer->Append("\ne", &a.module);
    writer->Flush(FALSE);
    EXPECT_EQ(std::string(kBom) + "a\r\nb\r\nc\r\nd\r\ne", ReadText(path));
    log.Detach();
}

TEST(TraceWriterFile, NoMarkOnAFileThatHoldsText) {
    std::string path = FreshTracePath("no_bom");
    ASSERT_TRUE(vt_test::WriteFileBytes(path, {'o', 'l', 'd'}));
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    CTraceWriter* writer = log.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, writer);
    writer->Append(" new\n", &a.module);
    log.Detach();  // the release writes what is pending
    EXPECT_EQ("old new\r\n", ReadText(path));
}

TEST(TraceWriterShare, ModulesNamingOneFileShareOneWriter) {
    std::string path = FreshTracePath("shared");
    std::string other = FreshTracePath("shared_other");
    TestModule a, b, c;
    InitModule(&a, path);
    InitModule(&b, path);
    InitModule(&c, other);
    CSharedTraceLog logA(&a.module), logB(&b.module), logC(&c.module);
    CTraceWriter* wa = logA.GetWriter(a.path, kTraceMappingTag);
    CTraceWriter* wb = logB.GetWriter(b.path, kTraceMappingTag);
    CTraceWriter* wc = logC.GetWriter(c.path, kTraceMappingTag);
    ASSERT_NE(nullptr, wa);
    EXPECT_EQ(wa, wb);
    EXPECT_NE(wa, wc);
    EXPECT_EQ(2, wa->m_cRef);
    EXPECT_EQ(1, wc->m_cRef);
    // A module asks once; later calls take the fast path and no new reference.
    EXPECT_EQ(wa, logA.GetWriter(a.path, kTraceMappingTag));
    EXPECT_EQ(2, wa->m_cRef);

    // The block named after process, tag and path holds the writer.
    std::string name = MappingName(a.path);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(nullptr, mapping) << name;
    auto* block = static_cast<const SharedTraceBlock*>(
        MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(SharedTraceBlock)));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(wa, block->pWriter);
    EXPECT_EQ(0, block->nSpin);

    wa->Append("from a\n", &a.module);
    wb->Append("from b\n", &b.module);
    logA.Detach();
    // B keeps the writer alive; A's release wrote the text of both.
    EXPECT_EQ(1, wb->m_cRef);
    EXPECT_EQ(wb, block->pWriter);
    EXPECT_EQ(std::string(kBom) + "from a\r\nfrom b\r\n", ReadText(path));
    logB.Detach();
    EXPECT_EQ(nullptr, block->pWriter);  // the next attach makes a new writer
    UnmapViewOfFile(block);
    CloseHandle(mapping);

    // With every module gone the block itself is gone.
    EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()));
    CTraceWriter* again = logA.GetWriter(a.path, kTraceMappingTag);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, again->m_cRef);
    logA.Detach();
    logC.Detach();
}

TEST(TraceWriterShare, DetachIsIdempotentAndClosingRefusesWriters) {
    std::string path = FreshTracePath("detach");
    TestModule a;
    InitModule(&a, path);
    CSharedTraceLog log(&a.module);
    log.Detach();  // never attached
    ASSERT_NE(nullptr, log.GetWriter(a.path, kTraceMappingTag));
    log.Detach();
    EXPECT_EQ(nullptr, log.m_hMapping);
    EXPECT_EQ(nullptr, log.m_pWriter);
    log.Detach();
    log.m_bClosing = 1;
    EXPECT_EQ(nullptr, log.GetWriter(a.path, kTraceMappingTag));
    EXPECT_EQ(nullptr, log.m_hMapping);
}

TEST(TraceWriterTimer, TickWritesPendingTextAndFollowsItsOwner) {
    std::string path = FreshTracePath("timer");
    SharedWriterPair pair(path);
    CTraceWriter* writer = pair.writer;
    ASSERT_NE(nullptr, writer);
    TestModule &a = pair.a, &b = pair.b;
    CSharedTraceLog &logA = pair.logA, &logB = pair.logB;
    writer->Append("tick one\n", &a.module);
    EXPECT_NE(nullptr, writer->m_hTimerQueue);
    EXPECT_EQ(&a.module, writer->m_pTimerOwner);
    // A 500 ms period: well within five seconds, with no flush asked for.
    EXPECT_EQ(std::string(kBom) + "tick one\r\n", WaitForText(path, "tick one\r\n", 5000));

    // The owner's release takes its timer with it.
    logA.Detach();
    EXPECT_EQ(nullptr, writer->m_hTimerQueue);
    EXPECT_EQ(nullptr, writer->m_pTimerOwner);
    EXPECT_EQ(0, writer->m_cTimerCallbacks);

    // The next line starts a timer owned by the module that wrote it.
    writer->Append("tick two\n", &b.module);
    EXPECT_EQ(&b.module, writer->m_pTimerOwner);
    EXPECT_EQ(std::string(kBom) + "tick one\r\ntick two\r\n",
              WaitForText(path, "tick two\r\n", 5000));
    logB.Detach();
}

TEST(TraceWriterFile, DirectoryInTheFilesPlaceTakesEveryModulesFileInside) {
    std::string dir = FreshTracePath("fallback");
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::string inside = dir + "\\trace_fallback.txt";
    DeleteFileA(inside.c_str());
    SharedWriterPair pair(dir);
    CTraceWriter* writer = pair.writer;
    ASSERT_NE(nullptr, writer);
    writer->Append("from a ", &pair.a.module);
    writer->Flush(FALSE);
    EXPECT_EQ(0, writer->m_bDirectoryFallback);
    // The module that did not meet the directory writes to the same file inside it.
    writer->Append("from b", &pair.b.module);
    writer->Flush(FALSE);
    EXPECT_EQ(std::string(kBom) + "from a from b", ReadText(inside));
    pair.logA.Detach();
    pair.logB.Detach();
    DeleteFileA(inside.c_str());
    RemoveDirectoryA(dir.c_str());
}

}  // namespace
}  // namespace trace_test
