#include "hevc/syntax/rbsp_bit_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "common/bit_writer.h"

namespace {

std::vector<uint8_t> BitsToBytes(const std::string& bits) {
    vt_test::BitWriter w;
    w.Bits(bits);
    return w.RawBytes();
}

static_assert(!std::is_copy_constructible<CRbspBitReader>::value,
              "the sentinel points into the reader");
static_assert(!std::is_copy_assignable<CRbspBitReader>::value,
              "the sentinel points into the reader");

struct EmulationCase {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> rbsp;  // what the reader yields before its sentinel
};

const EmulationCase kEmulationCases[] = {
    {"00 00 03 01 in mid-range reads as 00 00 01",
     {0x80, 0x00, 0x00, 0x03, 0x01},
     {0x80, 0x00, 0x00, 0x01}},
    {"two emulation prevention bytes in a row",
     {0x80, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02},
     {0x80, 0x00, 0x00, 0x00, 0x00, 0x02}},
    // H.265 7.3.1.1 looks for 00 00 03 from the first byte after the NAL unit header.
    {"a range that begins 00 00 03 drops the 03", {0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x01}},
    {"a third zero byte restarts the count: 00 00 00 03 keeps the 03",
     {0x80, 0x00, 0x00, 0x00, 0x03},
     {0x80, 0x00, 0x00, 0x00, 0x03}},
    {"an emulation prevention byte at the end leaves the reader on the sentinel",
     {0x80, 0x00, 0x00, 0x03},
     {0x80, 0x00, 0x00}},
    {"a 03 right after an emulation prevention byte is data",
     {0x80, 0x00, 0x00, 0x03, 0x03},
     {0x80, 0x00, 0x00, 0x03}},
    {"00 03 is data", {0x00, 0x03, 0x00, 0x03}, {0x00, 0x03, 0x00, 0x03}},
    {"an empty range", {}, {}},
};

TEST(RbspBitReader, EmulationPreventionAndSentinel) {
    for (const EmulationCase& c : kEmulationCases) {
        SCOPED_TRACE(c.name);
        CRbspBitReader reader(c.in.data(), c.in.data() + c.in.size());
        for (uint8_t expected : c.rbsp) {
            EXPECT_FALSE(reader.IsOnSentinel());
            EXPECT_EQ(expected, reader.ReadBits(8));
        }
        // The next bit moves past the end: from there on every bit is 0.
        EXPECT_EQ(0, reader.ReadBit());
        EXPECT_TRUE(reader.IsOnSentinel());
        EXPECT_EQ(0u, reader.ReadBits(32));
        EXPECT_TRUE(reader.IsOnSentinel());
    }
}

struct ExpGolombCase {
    const char* name;
    std::string bits;  // the code followed by a marker bit 1
    bool isSigned;
    int64_t value;
};

// Values by H.265 9.2 (codeNum = 2^k - 1 + the k bits after the 1) and Table 9-3 for se(v).
const ExpGolombCase kExpGolombCases[] = {
    {"1 is 0", "1 1", false, 0},
    {"010 is 1", "010 1", false, 1},
    {"011 is 2", "011 1", false, 2},
    {"00111 is 6", "00111 1", false, 6},
    {"0001000 is 7", "0001000 1", false, 7},
    {"se codeNum 1 is 1", "010 1", true, 1},
    {"se codeNum 2 is -1", "011 1", true, -1},
    {"se codeNum 3 is 2", "00100 1", true, 2},
    {"se codeNum 4 is -2", "00101 1", true, -2},
    // 2^31 - 1 + (2^31 - 1) = 4294967294.
    {"31 zeros: the largest code, 2^32 - 2",
     std::string(31, '0') + "1" + std::string(31, '1') + " 1", false, 4294967294LL},
    // codeNum 2^32 - 2 is even: -(2^31 - 1).
    {"se of 31 zeros", std::string(31, '0') + "1" + std::string(31, '1') + " 1", true,
     -2147483647LL},
    {"32 zeros saturate", std::string(32, '0') + "1" + std::string(32, '0') + " 1", false,
     kH265ExpGolombSaturated},
    {"40 zeros saturate, signed too", std::string(40, '0') + "1" + std::string(40, '1') + " 1",
     true, kH265ExpGolombSaturated},
};

TEST(RbspBitReader, ExpGolombCodes) {
    for (const ExpGolombCase& c : kExpGolombCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = BitsToBytes(c.bits);
        CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(c.value, (c.isSigned ? reader.ReadSe() : reader.ReadUe()));
        // The whole code was consumed: the marker comes next.
        EXPECT_EQ(1, reader.ReadBit());
    }
}

TEST(RbspBitReader, ExpGolombPastTheEnd) {
    // On the sentinel no zero bit is counted: code number 0.
    CRbspBitReader empty(nullptr, nullptr);
    EXPECT_EQ(0, empty.ReadUe());
    // Eight zero bits and then the end: 2^8 - 1 = 255.
    const uint8_t zero = 0x00;
    CRbspBitReader reader(&zero, &zero + 1);
    EXPECT_EQ(255, reader.ReadUe());
    EXPECT_TRUE(reader.IsOnSentinel());
}

struct ReadBitsCase {
    const char* name;
    std::string bits;
    unsigned n;
    uint32_t value;
    uint8_t nextBit;  // the bit after the n bits
};

const ReadBitsCase kReadBitsCases[] = {
    {"0 bits read nothing", "1", 0, 0, 1},
    {"5 bits", "10110 1", 5, 0x16, 1},
    {"32 bits", "11111111 00000000 10101010 01010101 1", 32, 0xFF00AA55u, 1},
    // Only the last 32 of 40 bits are kept; all 40 are consumed.
    {"40 bits keep the last 32", "11001100 11111111 00000000 10101010 01010101 1", 40, 0xFF00AA55u,
     1},
    // An slice_pic_order_cnt_lsb of log2_max_pic_order_cnt_lsb_minus4 255: 259 bits.
    {"259 bits", std::string(227, '1') + "0000 0000 0000 0000 0000 0000 0000 0011" + " 1", 259, 3,
     1},
};

TEST(RbspBitReader, ReadBits) {
    for (const ReadBitsCase& c : kReadBitsCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = BitsToBytes(c.bits);
        CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(c.value, reader.ReadBits(c.n));
        EXPECT_EQ(c.nextBit, reader.ReadBit());
    }
}

}  // namespace
