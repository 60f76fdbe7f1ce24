// Feeds bytes to the decoder configuration record readers: ParseHvcC (bare and wrapped in
// a box), FindTag32, the avcC readers and builder, and the H.264 NAL searches. Every
// input and output block is exactly as large as it may be used, so the address checker
// sees any access past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hevc/config/avc/avcc_info.h"
#include "hevc/config/avc/avcc_record.h"
#include "hevc/config/avc/nal_form.h"
#include "hevc/config/hvcc_info.h"
#include "hevc/nal/tag_search.h"
#include "platform/dshow_guids.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

std::unique_ptr<uint8_t[]> Copy(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(block.get(), data, size);
    return block;
}

void RunHvcC(const uint8_t* p, size_t n) {
    HvcCInfo bare;
    const HRESULT hr = bare.ParseHvcC(p, p + n);
    Check(hr == S_OK || hr == E_FAIL || hr == VFW_E_INVALID_MEDIA_TYPE || hr == E_OUTOFMEMORY);
    Check(bare.nalLengthSize >= 1 && bare.nalLengthSize <= 4);
    // Each unit costs 2 length bytes of input and 4 start-code bytes of output.
    Check(static_cast<size_t>(bare.parameterSets.m_nSize) <= 2 * n);

    // The same bytes in a box read the same, unless they begin with a box header
    // themselves (an empty box, of size 8, is refused as such).
    const bool nested = n >= 8 && std::memcmp(p + 4, "hvcC", 4) == 0;
    if (n == 0)
        return;
    std::vector<uint8_t> boxed(n + 8);
    const uint32_t size = static_cast<uint32_t>(n + 8);
    const uint8_t header[8] = {uint8_t(size >> 24),
                               uint8_t(size >> 16),
                               uint8_t(size >> 8),
                               uint8_t(size),
                               'h',
                               'v',
                               'c',
                               'C'};
    std::memcpy(boxed.data(), header, 8);
    if (n > 0)
        std::memcpy(boxed.data() + 8, p, n);
    std::unique_ptr<uint8_t[]> box = Copy(boxed.data(), boxed.size());
    HvcCInfo inBox;
    const HRESULT boxHr = inBox.ParseHvcC(box.get(), box.get() + boxed.size());
    if (!nested) {
        Check(boxHr == hr);
        Check(inBox.parameterSets.m_nSize == bare.parameterSets.m_nSize);
        if (bare.parameterSets.m_nSize > 0)
            Check(std::memcmp(inBox.parameterSets.m_pData, bare.parameterSets.m_pData,
                              static_cast<size_t>(bare.parameterSets.m_nSize)) == 0);
    }
}

void RunFindTag(const uint8_t* p, size_t n) {
    const BYTE* found = FindTag32(p, p + n, kTagAvcC);
    const BYTE* expected = nullptr;
    for (size_t i = 0; i + 4 <= n && !expected; ++i) {
        if (std::memcmp(p + i, "avcC", 4) == 0)
            expected = p + i;
    }
    Check(found == expected);
}

void RunAvcC(const uint8_t* p, size_t n) {
    const int len = static_cast<int>(n);
    // Room for the units of the whole input: each unit of L bytes has 2 length bytes
    // before it in the record and 4 start-code bytes in the output.
    const int capacity = 2 * len;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity == 0 ? 1 : capacity]);
    AvcCInfo info;
    const int boxResult = info.ParseAvcCBox(p, p + n, out.get(), capacity);
    Check(boxResult >= -1 && boxResult <= capacity);
    if (n >= 4) {
        const int recordResult = info.ParseAvcC(p, p + n, out.get(), capacity);
        Check(recordResult >= -1 && recordResult <= capacity);
        // A short output is refused, never overrun.
        const int shortCapacity = len / 3;
        std::unique_ptr<uint8_t[]> small(new uint8_t[shortCapacity == 0 ? 1 : shortCapacity]);
        const int smallResult = info.ParseAvcC(p, p + n, small.get(), shortCapacity);
        Check(smallResult >= -1 && smallResult <= shortCapacity);
    }
    const int converted = info.LengthPrefixed16ToStartCodes(p, p + n, out.get(), capacity);
    Check(converted >= 0 && converted <= capacity);
    const int shortCapacity = len / 2;
    std::unique_ptr<uint8_t[]> small(new uint8_t[shortCapacity == 0 ? 1 : shortCapacity]);
    const int smallConverted =
        info.LengthPrefixed16ToStartCodes(p, p + n, small.get(), shortCapacity);
    Check(smallConverted >= -1 && smallConverted <= shortCapacity);

    const BYTE* trailing = FindTrailingStartCodePrefix(p, len);
    Check(!trailing || (trailing >= p + n - (n < 3 ? n : 3) && trailing < p + n));

    const int form = DetectNalForm(p, len);
    Check(form >= kNalFormNone && form <= kNalFormLengthPrefixed16);
    const NalScanContext scan{p, p + n, form};
    for (int type : {kAvcNalTypeSps, kAvcNalTypePps, 5}) {
        const BYTE* at = p;
        for (int guard = 0; guard < 4096; ++guard) {
            int unitLen = -1;
            const BYTE* unit = scan.FindAvcNalOfType(at, type, &unitLen);
            if (!unit)
                break;
            Check(unit > p && unit <= p + n && unitLen >= 0 && unit + unitLen <= p + n);
            Check((unit[-1] & kAvcNalUnitTypeMask) == type);
            at = unit + unitLen;
        }
    }

    AvcCRecordBuilder builder;
    if (builder.MakeAvcCRecord(p, len)) {
        Check(builder.m_pRecord && builder.m_nRecordSize >= 15 &&
              builder.m_nRecordSize <= len + 15);
        // What was built reads back.
        std::unique_ptr<uint8_t[]> record =
            Copy(builder.m_pRecord.get(), static_cast<size_t>(builder.m_nRecordSize));
        const int readCapacity = 2 * builder.m_nRecordSize;
        std::unique_ptr<uint8_t[]> units(new uint8_t[readCapacity]);
        AvcCInfo back;
        const int read = back.ParseAvcCBox(record.get(), record.get() + builder.m_nRecordSize,
                                           units.get(), readCapacity);
        Check(read > 0);
        Check(back.numOfSequenceParameterSets >= 1 && back.numOfPictureParameterSets >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::unique_ptr<uint8_t[]> block = Copy(data, size);
    RunHvcC(block.get(), size);
    RunFindTag(block.get(), size);
    RunAvcC(block.get(), size);
    return 0;
}
