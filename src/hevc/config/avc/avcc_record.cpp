#include "hevc/config/avc/avcc_record.h"

#include <climits>
#include <utility>

#include "hevc/config/avc/nal_form.h"
#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"
#include "hevc/syntax/heap_array.h"

namespace {

// ISO/IEC 14496-15 5.3.3.1: the box header, configurationVersion, the three profile and
// level bytes, lengthSizeMinusOne, numOfSequenceParameterSets and numOfPictureParameterSets
// take 15 bytes; every entry is no longer than the unit and start code or length field it
// comes from, so len + 15 bytes hold any record built from len bytes.
constexpr int kAvcCFixedBytes = 15;
constexpr int kMinInputLength = 9;
// AVCProfileIndication, profile_compatibility and AVCLevelIndication are the first three
// bytes of the SPS after its header byte (ITU-T H.264 7.3.2.1.1).
constexpr int kSpsProfileBytes = 3;
constexpr BYTE kConfigurationVersion = 1;
constexpr BYTE kReservedAndLengthSizeMinusOne3 = 0xFF;  // 6 reserved bits set, 3
constexpr BYTE kReservedAndOneSps = 0xE1;               // 3 reserved bits set, 1 SPS
constexpr BYTE kOnePps = 1;

}  // namespace

AvcCRecordBuilder::~AvcCRecordBuilder() {
    Release();
}

void AvcCRecordBuilder::Release() {
    m_pRecord.reset();
    m_nRecordSize = 0;
}

bool AvcCRecordBuilder::MakeAvcCRecord(const BYTE* data, int len) {
    if (!data || len < kMinInputLength)
        return false;
    Release();
    if (len > INT_MAX - kAvcCFixedBytes)
        return false;

    NalScanContext scan{data, data + len, DetectNalForm(data, len)};
    int spsLen = 0;
    const BYTE* sps = scan.FindAvcNalOfType(data, kAvcNalTypeSps, &spsLen);
    int ppsLen = 0;
    const BYTE* pps = scan.FindAvcNalOfType(data, kAvcNalTypePps, &ppsLen);
    if (!sps || !pps || spsLen < kSpsProfileBytes)
        return false;

    const int capacity = len + kAvcCFixedBytes;
    HeapArray<BYTE> record = MakeHeapArray<BYTE>(static_cast<size_t>(capacity));
    if (!record)
        return false;
    BYTE* const block = record.get();
    BYTE* const blockEnd = block + capacity;
    BYTE* out = block + 4;  // the size is written last
    config_record::WriteBe32(out, kTagAvcC);
    out += 4;
    *out++ = kConfigurationVersion;
    *out++ = sps[0];  // AVCProfileIndication
    *out++ = sps[1];  // profile_compatibility
    *out++ = sps[2];  // AVCLevelIndication
    *out++ = kReservedAndLengthSizeMinusOne3;
    BYTE* spsCount = out;
    *out++ = kReservedAndOneSps;
    bool ok = scan.AppendAvcCNalEntries(&out, blockEnd, sps, spsLen, kAvcNalTypeSps, spsCount);
    if (ok && out < blockEnd) {
        BYTE* ppsCount = out;
        *out++ = kOnePps;
        ok = scan.AppendAvcCNalEntries(&out, blockEnd, pps, ppsLen, kAvcNalTypePps, ppsCount);
    } else {
        ok = false;
    }
    if (!ok)
        return false;
    m_pRecord = std::move(record);
    m_nRecordSize = static_cast<int>(out - block);
    config_record::WriteBe32(block, static_cast<uint32_t>(m_nRecordSize));
    return true;
}
