// Start-code search: FindNaluStartCode's cases, and the vector scans of the
// Annex-B-to-length-prefixed transcoder (with and without copying, with each kernel) held
// against the plain byte-at-a-time shift register on every clip, under every chunking, and
// on dense and sparse random data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "hevc/nal/start_code.h"
#include "hevc/nal/zero_zero_one.h"
#include "hevc/transcode/transcode_test_support.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

using namespace hevc_test;

TEST(FindNaluStartCode, Cases) {
    struct Case {
        const char* name;
        Bytes data;
        int found;  // offset of the answer, -1 for null
    };
    const Case kCases[] = {
        {"start code and two header bytes", {0, 0, 1, 0x26, 0x01}, 3},
        {"only one byte after the 01", {0, 0, 1, 0x26}, -1},
        // Found at its last three bytes: the byte before the 00 00 01 is the first zero.
        {"four-byte start code", {0, 0, 0, 1, 0x26, 0x01}, 4},
        {"no start code", {0, 1, 0, 2, 0, 0, 2, 1, 1}, -1},
        {"fewer than four bytes", {0, 1, 5}, -1},
        {"empty", {}, -1},
        {"after other zeros", {5, 0, 7, 0, 0, 0, 0, 1, 0x40, 0x01, 0x0C}, 8},
        {"the second of two", {0, 0, 1, 0x40, 0, 0, 1, 0x42, 0x01}, 3},
        {"only zeros", {0, 0, 0, 0, 0, 0}, -1},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        const BYTE* p = FindNaluStartCode(k.data.data(), int32_t(k.data.size()));
        if (k.found < 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            EXPECT_EQ(p, k.data.data() + k.found);
        }
    }
    const Bytes four = {0, 0, 0, 1, 0x26, 0x01};
    const BYTE* p = FindNaluStartCode(four.data(), 6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[-4], 0);
    EXPECT_EQ(FindNaluStartCode(four.data(), -3), nullptr);
}

// Bytes drawn mostly from 00 and 01, so start codes and near misses are everywhere.
Bytes DenseBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    Bytes b(n);
    for (uint8_t& x : b) {
        const int r = pick(rng);
        x = r < 5 ? 0 : r < 8 ? 1 : uint8_t(rng());
    }
    return b;
}

// Random bytes, where a 00 00 pair is rare, with start codes, four-byte start codes,
// emulation prevention and zero runs planted now and then: the vector kernels' fast path
// runs over long stretches, and the planted patterns fall at every offset of a block.
Bytes SparseBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& x : b)
        x = uint8_t(rng() | 0x10);
    const Bytes kPlanted[] = {{0, 0, 1}, {0, 0, 0, 1}, {0, 0, 3}, {0, 0}, {0, 0, 0, 0, 0, 1}};
    std::uniform_int_distribution<size_t> gap(1, 300);
    for (size_t pos = gap(rng); pos < n; pos += gap(rng)) {
        const Bytes& planted = kPlanted[rng() % 5];
        for (size_t i = 0; i < planted.size() && pos + i < n; ++i)
            b[pos + i] = planted[i];
    }
    return b;
}

// The first 00 00 01 with two more bytes after it, by looking at every offset.
const BYTE* PlainFindNaluStartCode(const BYTE* p, int32_t n) {
    for (int32_t i = 0; i + 4 < n; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1)
            return p + i + 3;
    }
    return nullptr;
}

TEST(FindNaluStartCode, EqualsThePlainSearch) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes b = DenseBytes(64, seed);
        for (size_t from = 0; from < b.size(); ++from) {
            for (size_t n = 0; from + n <= b.size(); ++n) {
                ASSERT_EQ(FindNaluStartCode(b.data() + from, int32_t(n)),
                          PlainFindNaluStartCode(b.data() + from, int32_t(n)))
                    << "seed " << seed << " from " << from << " n " << n;
            }
        }
    }
}

// The plain machine: one byte at a time into the register, stopping after a start code.
bool PlainScanToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift) {
    while (*cur < end) {
        *shift = (*shift << 8) | **cur;
        ++*cur;
        if ((*shift & 0xFFFFFF) == 0x000001)
            return true;
    }
    return false;
}

// Every stop (offset and register) of a scan over the stream fed in the given pieces,
// resuming after each start code as the transcoder does.
struct Stop {
    size_t offset;
    uint32_t shift;
    bool found;
    bool operator==(const Stop& o) const {
        return offset == o.offset && shift == o.shift && found == o.found;
    }
};

template <typename Scan>
std::vector<Stop> Stops(const Bytes& stream, const std::vector<size_t>& pieces, uint32_t shift,
                        Scan scan) {
    std::vector<Stop> stops;
    size_t pos = 0;
    for (size_t n : pieces) {
        const BYTE* cur = stream.data() + pos;
        const BYTE* end = cur + n;
        for (;;) {
            const bool found = scan(&cur, end, &shift);
            stops.push_back({size_t(cur - stream.data()), shift, found});
            if (!found)
                break;
        }
        pos += n;
    }
    return stops;
}

// CopyToStartCode seen as a scan. It also has to copy exactly the bytes it passed, and
// to stay inside its room: the block is as large as the room, for the sanitizers.
bool CheckedCopyToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift) {
    const BYTE* const from = *cur;
    std::unique_ptr<BYTE[]> room(new BYTE[std::max<ptrdiff_t>(end - from, 1)]);
    const bool found = CopyToStartCode(cur, end, shift, room.get());
    EXPECT_TRUE(std::equal(from, *cur, room.get())) << "the copy differs from what was passed";
    return found;
}

using ScanFn = bool (*)(const BYTE**, const BYTE*, uint32_t*);

void ExpectSameStops(const Bytes& stream, const std::vector<size_t>& pieces,
                     const std::string& what, ScanFn scan = ScanToStartCode) {
    for (uint32_t start : {kNoStartCodeShift, 0u, 0x00000100u, 0x00010000u}) {
        const std::vector<Stop> fast = Stops(stream, pieces, start, scan);
        const std::vector<Stop> plain = Stops(stream, pieces, start, PlainScanToStartCode);
        ASSERT_EQ(fast.size(), plain.size()) << what;
        for (size_t i = 0; i < fast.size(); ++i) {
            ASSERT_TRUE(fast[i] == plain[i])
                << what << ", register " << start << ", stop " << i << ": offset " << fast[i].offset
                << " vs " << plain[i].offset;
        }
    }
}

std::vector<std::pair<std::string, std::vector<size_t>>> Chunkings(size_t n) {
    return {
        {"whole", {n}},
        {"pieces of 1", FixedPieces(n, 1)},
        {"pieces of 2", FixedPieces(n, 2)},
        {"pieces of 3", FixedPieces(n, 3)},
        {"pieces of 7", FixedPieces(n, 7)},
        {"random up to 40, seed 11", RandomPieces(n, 40, 11)},
        {"random up to 3000, seed 12", RandomPieces(n, 3000, 12)},
    };
}

TEST(ScanToStartCode, EqualsThePlainMachineOnEveryClipAndChunking) {
    const std::vector<std::string> names = vt_test::ClipNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        const Bytes stream = vt_test::ReadClipFile(name, ".h265");
        ASSERT_FALSE(stream.empty()) << name;
        for (const auto& c : Chunkings(stream.size())) {
            ExpectSameStops(stream, c.second, name + ", " + c.first);
        }
    }
}

TEST(ScanToStartCode, EqualsThePlainMachineOnDenseData) {
    for (uint32_t seed = 100; seed < 130; ++seed) {
        const Bytes b = DenseBytes(3000, seed);
        for (const auto& c : Chunkings(b.size())) {
            ExpectSameStops(b, c.second, "seed " + std::to_string(seed) + ", " + c.first);
        }
    }
}

// Every kernel of the copying scan, as the machine's widest and as SSE2 only.
class CopyToStartCodeTest : public ::testing::TestWithParam<ZeroZeroOneKernels> {
protected:
    void SetUp() override { previous_ = SetZeroZeroOneKernels(GetParam()); }
    void TearDown() override { SetZeroZeroOneKernels(previous_); }

private:
    ZeroZeroOneKernels previous_ = ZeroZeroOneKernels::kWidest;
};

TEST_P(CopyToStartCodeTest, EqualsThePlainMachineOnEveryClipAndChunking) {
    for (const std::string& name : vt_test::ClipNames()) {
        const Bytes stream = vt_test::ReadClipFile(name, ".h265");
        ASSERT_FALSE(stream.empty()) << name;
        for (const auto& c : Chunkings(stream.size()))
            ExpectSameStops(stream, c.second, name + ", " + c.first, CheckedCopyToStartCode);
    }
}

TEST_P(CopyToStartCodeTest, EqualsThePlainMachineOnDenseAndSparseData) {
    for (uint32_t seed = 200; seed < 215; ++seed) {
        const Bytes dense = DenseBytes(3000, seed);
        const Bytes sparse = SparseBytes(20000, seed);
        for (const auto& c : Chunkings(dense.size()))
            ExpectSameStops(dense, c.second, "dense, seed " + std::to_string(seed) + ", " + c.first,
                            CheckedCopyToStartCode);
        for (const auto& c : Chunkings(sparse.size()))
            ExpectSameStops(sparse, c.second,
                            "sparse, seed " + std::to_string(seed) + ", " + c.first,
                            CheckedCopyToStartCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CopyToStartCodeTest,
                         ::testing::Values(ZeroZeroOneKernels::kWidest, ZeroZeroOneKernels::kSse2),
                         [](const ::testing::TestParamInfo<ZeroZeroOneKernels>& info) {
                             return info.param == ZeroZeroOneKernels::kWidest ? "Widest" : "Sse2";
                         });

TEST(ScanToStartCode, EqualsThePlainMachineOnSparseData) {
    for (uint32_t seed = 300; seed < 310; ++seed) {
        const Bytes b = SparseBytes(20000, seed);
        for (const auto& c : Chunkings(b.size()))
            ExpectSameStops(b, c.second, "seed " + std::to_string(seed) + ", " + c.first);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// XINUSE (XGETBV with ECX = 1, Intel SDM 13.6), where the processor reports it: bit 2 is
// set while the upper halves of the YMM registers are not in their initial state.
bool ReadsXinuse() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE))
        return false;
    if (__get_cpuid_max(0, nullptr) < 0xD)
        return false;
    __cpuid_count(0xD, 1, a, b, c, d);
    return (a & (1u << 2)) != 0;
}

__attribute__((target("xsave"))) uint64_t Xinuse() {
    return _xgetbv(1);
}

// SSE code that runs while the upper halves are in use pays for it on every instruction,
// so the widest kernel must leave them clear on each way out: a start code in a 64-byte
// step, one found by the search after the steps, none at all.
TEST(CopyToStartCode, WidestKernelLeavesTheUpperHalvesClear) {
    if (!ReadsXinuse() || !__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "the processor does not report XINUSE or has no AVX2";
    struct Where {
        const char* name;
        size_t at;  // offset of the 00 00 01, or past the end for none
    };
    const Where kCases[] = {{"in a step", 100}, {"after the steps", 300}, {"none", 1000}};
    const ZeroZeroOneKernels previous = SetZeroZeroOneKernels(ZeroZeroOneKernels::kWidest);
    for (const Where& w : kCases) {
        SCOPED_TRACE(w.name);
        Bytes b(330, 0x5A);
        if (w.at + 3 <= b.size()) {
            b[w.at] = 0;
            b[w.at + 1] = 0;
            b[w.at + 2] = 1;
        }
        Bytes room(b.size());
        const BYTE* cur = b.data();
        uint32_t shift = kNoStartCodeShift;
        CopyToStartCode(&cur, b.data() + b.size(), &shift, room.data());
        const uint64_t inUse = Xinuse();
        EXPECT_EQ(inUse & 4u, 0u);
    }
    SetZeroZeroOneKernels(previous);
}
#endif

}  // namespace
