// The .h265s sample file: round trip, the committed clips, and every length checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "h265s/h265s_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file written out by hand: header, a 3-byte record, two samples.
const Bytes kFile = {
    'H',  '2',  '6',  '5',  'S',  'M',  'P',  '1',  'h', 'v', 'c', '1', 0, 0, 0, 3,  // header
    0x01, 0x02, 0x03,                                                                // hvcC
    0,    0,    0,    5,                                                             // sync, times
    0,    0,    0,    0,    0,    0,    0,    10,                                    // start 10
    0,    0,    0,    0,    0,    0,    0,    20,                                    // stop 20
    0,    0,    0,    2,    0xAA, 0xBB,                                              // 2 bytes
    0,    0,    0,    2,                                                             // discont.
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,                                  // start -2
    0,    0,    0,    0,    0,    0,    0,    0,                                     // stop 0
    0,    0,    0,    0,                                                             // empty
};

// Numbers are big-endian. The header takes 16 bytes and the record 3, so sample 0 starts at 19. A
// sample header is 4 + 8 + 8 + 4 = 24 bytes, so sample 1 starts at 19 + 24 + 2 = 45 and the file
// ends at 69. The tests below use these offsets.
TEST(H265sFile, ParsesAndWritesTheSameBytes) {
    h265s::File f;
    std::string error;
    ASSERT_TRUE(h265s::Parse(kFile.data(), kFile.size(), &f, &error)) << error;
    // The length is given because fourcc is taken as four characters without a terminator.
    EXPECT_EQ(std::string(f.fourcc, 4), "hvc1");
    EXPECT_EQ(f.hvcc, Bytes({1, 2, 3}));
    ASSERT_EQ(f.samples.size(), 2u);
    EXPECT_EQ(f.samples[0].flags, 5u);
    EXPECT_EQ(f.samples[0].start, 10);
    EXPECT_EQ(f.samples[0].stop, 20);
    EXPECT_EQ(f.samples[0].data, Bytes({0xAA, 0xBB}));
    EXPECT_EQ(f.samples[1].flags, 2u);
    // Times are signed: FF FF FF FF FF FF FF FE reads as -2.
    EXPECT_EQ(f.samples[1].start, -2);
    EXPECT_TRUE(f.samples[1].data.empty());
    Bytes out;
    ASSERT_TRUE(h265s::Serialize(f, &out, &error)) << error;
    // Equal bytes prove that no field was lost or changed on the way through File.
    EXPECT_EQ(out, kFile);
    const std::string path = vt_test::TempDir() + "/h265s_round_trip.h265s";
    ASSERT_TRUE(h265s::WriteSampleFile(path, f, &error)) << error;
    EXPECT_EQ(vt_test::ReadFileBytes(path), kFile);
    h265s::File again;
    ASSERT_TRUE(h265s::ReadSampleFile(path, &again, &error)) << error;
    EXPECT_EQ(again.samples.size(), 2u);
}

TEST(H265sFile, ReadsEveryCommittedClip) {
    for (const std::string& name : vt_test::ClipNames()) {
        for (const char* tag : {"hvc1", "hev1"}) {
            // The sample entry appears in the file name and again in the header, and the two must
            // agree.
            const std::string path = vt_test::ClipPath(name, std::string(".") + tag + ".h265s");
            h265s::File f;
            std::string error;
            ASSERT_TRUE(h265s::ReadSampleFile(path, &f, &error)) << error;
            EXPECT_EQ(std::string(f.fourcc, 4), tag);
            EXPECT_FALSE(f.samples.empty());
            Bytes out;
            ASSERT_TRUE(h265s::Serialize(f, &out, &error));
            EXPECT_EQ(out, vt_test::ReadFileBytes(path)) << path;
        }
    }
}

TEST(H265sFile, RejectsBadLengthsWithAClearMessage) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;  // part of the error text
    };
    // Returns a copy of kFile with the bytes from at onwards overwritten. The length stays the
    // same, so the patch has to end within the 69 bytes.
    auto with = [](size_t at, std::initializer_list<uint8_t> b) {
        Bytes f = kFile;
        std::copy(b.begin(), b.end(), f.begin() + at);
        return f;
    };
    // Offset 8 is the sample entry, 12 the record length, 19 the flags of sample 0 and 39 = 19 +
    // 20 its size; 0, 0, 1, 0 is 256. A length of 2^32 - 1 would wrap if added to an offset in 32
    // bits. Without its last byte the file has 68 - 45 = 23 bytes left for a header of 24. Flags
    // 0x15 are the accepted 5 plus the unknown bit 0x10.
    const Case kCases[] = {
        {"shorter than the header", Bytes(kFile.begin(), kFile.begin() + 15), "header"},
        {"wrong magic", with(0, {'X'}), "H265SMP1"},
        {"unknown sample entry", with(8, {'a', 'v', 'c', '1'}), "avc1"},
        {"record length past the end", with(12, {0, 0, 1, 0}), "hvcC length 256"},
        {"record length of 2^32 - 1", with(12, {0xFF, 0xFF, 0xFF, 0xFF}), "runs past the end"},
        {"sample size past the end", with(39, {0, 0, 1, 0}), "sample 0 at offset 19: size 256"},
        {"sample size of 2^32 - 1", with(39, {0xFF, 0xFF, 0xFF, 0xFF}),
         "sample 0 at offset 19: size 4294967295"},
        {"truncated sample header", Bytes(kFile.begin(), kFile.end() - 1),
         "sample 1 at offset 45: 23 bytes left"},
        {"unknown flags", with(19, {0, 0, 0, 0x15}), "unknown flags 0x15"},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        h265s::File f;
        std::string error;
        EXPECT_FALSE(h265s::Parse(k.bytes.data(), k.bytes.size(), &f, &error));
        // Only a part of the message is compared, so its wording may change around the offsets and
        // numbers named in the table.
        EXPECT_NE(error.find(k.message), std::string::npos) << error;
    }
    h265s::File f;
    std::string error;
    EXPECT_FALSE(h265s::ReadSampleFile(vt_test::TempDir() + "/no such file.h265s", &f, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(H265sFile, HasMagicTellsSampleFilesFromAnnexB) {
    EXPECT_TRUE(h265s::HasMagic(kFile.data(), kFile.size()));
    // An Annex B stream begins with a start code, 0 0 0 1, where a sample file has its magic.
    const Bytes annexB = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01};
    EXPECT_FALSE(h265s::HasMagic(annexB.data(), annexB.size()));
    // Seven bytes are one short of the magic, so the answer is no although all of them match.
    EXPECT_FALSE(h265s::HasMagic(kFile.data(), 7));
}

}  // namespace
