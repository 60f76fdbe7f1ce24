// CH265BoxToNaluTranscoder on the committed clips' hvc1 and hev1 sample files (made by
// ffmpeg's MP4 muxer): one Annex B sample per input sample, the record's parameter sets
// where they are due, and a stream that ffmpeg decodes to the clip's committed framemd5.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/annexb_units.h"
#include "common/hvcc_test_reader.h"
#include "common/test_files.h"
#include "h265s/h265s_file.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/transcode/transcode_test_support.h"

namespace {

using namespace hevc_test;

struct Converted {
    std::string label;
    std::string name;
    Bytes annexB;                 // every output sample, in order
    size_t samplesGivenSets = 0;  // samples the record's parameter sets were put in front of
};

// Lengths to start codes, computed here from the units the sample's lengths delimit.
Bytes ExpectedAnnexB(const Bytes& sample) {
    std::vector<Unit> units;
    EXPECT_TRUE(SplitLengthPrefixed(sample, 4, &units));
    std::vector<Bytes> bytes;
    for (const Unit& u : units)
        bytes.emplace_back(sample.begin() + u.offset, sample.begin() + u.offset + u.size);
    return vt_test::AnnexB(bytes);
}

bool HasAllParameterSets(const Bytes& sample) {
    std::vector<Unit> units;
    EXPECT_TRUE(SplitLengthPrefixed(sample, 4, &units));
    bool vps = false, sps = false, pps = false;
    for (const Unit& u : units) {
        vps = vps || u.Type(sample) == H265Nalu::VPS_NUT;
        sps = sps || u.Type(sample) == H265Nalu::SPS_NUT;
        pps = pps || u.Type(sample) == H265Nalu::PPS_NUT;
    }
    return vps && sps && pps;
}

Converted Convert(const std::string& name, const char* tag) {
    Converted c;
    c.name = name;
    c.label = name + "." + tag;
    h265s::File file;
    std::string error;
    const std::string path = vt_test::ClipPath(name, std::string(".") + tag + ".h265s");
    EXPECT_TRUE(h265s::ReadSampleFile(path, &file, &error)) << error;
    const Bytes parameterSets = vt_test::HvcCRecordToAnnexB(file.hvcc);
    EXPECT_FALSE(parameterSets.empty()) << c.label;

    RecordingSink sink;
    Owned<CH265BoxToNaluTranscoder> t;
    t->Init(&sink, 0);
    EXPECT_EQ(t->SetSequenceHeader(parameterSets.data(), LONG(parameterSets.size())), 1);
    for (size_t i = 0; i < file.samples.size(); ++i) {
        const h265s::Sample& s = file.samples[i];
        // The filter's record: the sample's flags (same bits), its times, and picture type
        // 1 for a sync point, else 6.
        cMediaSampleContainer props;
        props.m_dwFlags = s.flags;
        props.m_dwPictureType =
            (s.flags & h265s::kFlagSyncPoint) ? kPictureTypeI : kPictureTypeOther;
        props.m_tStart = s.start;
        props.m_tStop = s.stop;
        if (s.flags & h265s::kFlagSyncPoint)
            t->OnSyncPoint();
        EXPECT_EQ(t->Transcode(s.data.data(), s.data.data() + s.data.size(), &props),
                  kTranscodeDone);
        if (sink.packets.size() != i + 1) {
            ADD_FAILURE() << c.label << ": sample " << i << " gave " << sink.packets.size() - i
                          << " output samples";
            return c;
        }
        const Packet& out = sink.packets[i];
        const bool due = i == 0 || (s.flags & h265s::kFlagSyncPoint);
        const bool inserted = due && !HasAllParameterSets(s.data);
        c.samplesGivenSets += inserted;
        const Bytes expected = Cat({inserted ? parameterSets : Bytes(), ExpectedAnnexB(s.data)});
        EXPECT_EQ(out.data, expected) << c.label << " sample " << i;
        EXPECT_EQ(out.flags, s.flags);
        EXPECT_EQ(out.start, s.start);
        EXPECT_EQ(out.stop, s.stop);
        EXPECT_EQ(out.pictureType, DWORD(props.m_dwPictureType));
        c.annexB.insert(c.annexB.end(), out.data.begin(), out.data.end());
    }
    t->EndOfStream();
    EXPECT_EQ(sink.packets.size(), file.samples.size()) << c.label << ": at end of stream";
    return c;
}

TEST(BoxToNaluClips, OneAnnexBSamplePerInputSample) {
    // The clips without repeated headers have sync samples without parameter sets, so
    // both paths are taken: sets put in front, and a sample that carries its own.
    size_t samplesGivenSets = 0;
    for (const std::string& name : vt_test::ClipNames()) {
        for (const char* tag : {"hvc1", "hev1"}) {
            const Converted c = Convert(name, tag);
            EXPECT_FALSE(c.annexB.empty()) << c.label;
            samplesGivenSets += c.samplesGivenSets;
        }
    }
    EXPECT_GT(samplesGivenSets, 0u);
}

#ifndef _WIN32
// The md5 column of a framemd5 listing.
std::vector<std::string> Md5Column(const std::string& text) {
    std::vector<std::string> md5s;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const size_t comma = line.rfind(',');
        std::string md5 = line.substr(comma == std::string::npos ? 0 : comma + 1);
        md5.erase(0, md5.find_first_not_of(" \t"));
        md5.erase(md5.find_last_not_of(" \t\r") + 1);
        md5s.push_back(md5);
    }
    return md5s;
}

bool HaveFfmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

std::string Decode(const std::string& path) {
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f framemd5 - 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST(BoxToNaluClips, OutputDecodesToTheCommittedFrames) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg not found";
    for (const std::string& name : vt_test::ClipNames()) {
        bool ok = false;
        const Bytes framemd5 = vt_test::ReadClipFile(name, ".framemd5", &ok);
        ASSERT_TRUE(ok) << name;
        const std::vector<std::string> want =
            Md5Column(std::string(framemd5.begin(), framemd5.end()));
        ASSERT_FALSE(want.empty()) << name;
        for (const char* tag : {"hvc1", "hev1"}) {
            const Converted c = Convert(name, tag);
            const std::string path = vt_test::TempDir() + "/box_to_nalu." + c.label + ".h265";
            ASSERT_TRUE(vt_test::WriteFileBytes(path, c.annexB));
            EXPECT_EQ(Md5Column(Decode(path)), want) << c.label;
        }
    }
}
#endif

}  // namespace
