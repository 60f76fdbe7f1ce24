// Every VPS, SPS, PPS and slice segment header start of the committed clips, parsed and
// held against ffmpeg's trace_headers dump of the same clip.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/annexb_units.h"
#include "common/test_files.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/record_dump_names.h"
#include "hevc/syntax/trace_headers_dump.h"

namespace {

using namespace hevc_test;

bool IsParsedUnit(unsigned type) {
    return type <= 31 || type == H265Nalu::VPS_NUT || type == H265Nalu::SPS_NUT ||
           type == H265Nalu::PPS_NUT;
}

std::string BaseName(const std::string& name) {
    return name.substr(0, name.find('['));
}

// The dump's values of one unit up to lastElementRead, under the names of
// record_dump_names.h. A repeated element keeps its last value (the VCL sub-layer HRD
// parameters follow the NAL ones).
NamedValues DumpValues(const TraceUnit& unit, const std::string& lastElementRead) {
    NamedValues values;
    std::string hrdPrefix;
    std::string subLayer = "[0]";
    for (const TraceElement& e : unit.elements) {
        const std::string base = BaseName(e.name);
        const std::string subscripts = e.name.substr(base.size());
        std::string key = e.name;
        if (base == "hrd_layer_set_idx") {
            hrdPrefix = "hrd" + subscripts + ".";
        } else if (IsSubLayerHrdElement(base)) {
            key = hrdPrefix + base + subLayer + subscripts;
        } else if (IsHrdElement(base)) {
            key = hrdPrefix + e.name;
            if (base == "fixed_pic_rate_general_flag")
                subLayer = subscripts;
        }
        values[key] = e.value;
        if (e.name == lastElementRead)
            break;
    }
    return values;
}

// Every element the dump prints is held with the dump's value (or is one that no record
// holds); every element the record holds that the dump does not print is 0. For slice
// segment headers, of which only the start is read, elements the record does not hold are
// not looked at. Answers the number of elements compared.
int Compare(const NamedValues& record, const NamedValues& dump, bool onlyHeld) {
    int compared = 0;
    for (const auto& [name, value] : dump) {
        const auto it = record.find(name);
        if (it == record.end()) {
            if (!onlyHeld && !IsElementNotHeld(BaseName(name))) {
                ADD_FAILURE() << "the dump's " << name << " is not held by the record";
            }
            continue;
        }
        EXPECT_EQ(value, it->second) << name;
        ++compared;
    }
    for (const auto& [name, value] : record) {
        if (dump.count(name) == 0) {
            EXPECT_EQ(0, value) << name << ", absent from the dump";
        }
    }
    return compared;
}

TEST(ClipParameterSets, MatchFfmpegTraceHeaders) {
    const std::vector<std::string> clips = vt_test::ClipNames();
    ASSERT_FALSE(clips.empty());
    for (const std::string& clip : clips) {
        SCOPED_TRACE(clip);
        bool haveStream = false, haveTrace = false;
        const std::vector<uint8_t> stream = vt_test::ReadClipFile(clip, ".h265", &haveStream);
        const std::vector<uint8_t> traceBytes =
            vt_test::ReadClipFile(clip, ".trace.txt", &haveTrace);
        if (!haveStream || !haveTrace) {
            ADD_FAILURE() << "clip files missing";
            continue;
        }
        std::vector<TraceUnit> dumpUnits;
        std::string error;
        ASSERT_TRUE(ParseTraceHeadersDump(std::string(traceBytes.begin(), traceBytes.end()),
                                          &dumpUnits, &error))
            << error;
        std::vector<const TraceUnit*> traced;
        for (const TraceUnit& u : dumpUnits) {
            if (!u.inExtradata && IsParsedUnit(u.nalUnitType))
                traced.push_back(&u);
        }
        std::vector<vt_test::NalUnitSpan> units;
        for (const vt_test::NalUnitSpan& u :
             vt_test::SplitAnnexB(stream, vt_test::EmptyUnits::kKept)) {
            if (u.size >= 2 && IsParsedUnit(u.Type()))
                units.push_back(u);
        }
        ASSERT_EQ(traced.size(), units.size());

        H265VpsRecord vps;
        std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
        H265PpsRecord pps;
        int slices = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            const vt_test::NalUnitSpan& unit = units[k];
            const TraceUnit& dump = *traced[k];
            SCOPED_TRACE("unit " + std::to_string(k) + ": " + dump.title);
            ASSERT_EQ(dump.nalUnitType, unit.Type());
            CRbspBitReader reader(unit.data + 2, unit.data + unit.size);
            int compared = 0;
            if (unit.Type() == H265Nalu::VPS_NUT) {
                EXPECT_EQ(S_OK, reader.ParseVps(&vps));
                compared =
                    Compare(VpsNamedValues(vps), DumpValues(dump, "vps_extension_flag"), false);
            } else if (unit.Type() == H265Nalu::SPS_NUT) {
                EXPECT_EQ(S_OK, reader.ParseSps(sps.get()));
                compared = Compare(SpsNamedValues(*sps),
                                   DumpValues(dump, "sps_extension_present_flag"), false);
            } else if (unit.Type() == H265Nalu::PPS_NUT) {
                EXPECT_EQ(S_OK, reader.ParsePps(&pps));
                compared =
                    Compare(PpsNamedValues(pps),
                            DumpValues(dump, "slice_segment_header_extension_present_flag"), false);
            } else {
                H265SliceHeaderInfo info;
                EXPECT_EQ(S_OK, reader.ParseSliceHeaderStart(&info, unit.Type(), sps.get(), &pps));
                compared = Compare(SliceHeaderNamedValues(info),
                                   DumpValues(dump, "short_term_ref_pic_set_sps_flag"), true);
                ++slices;
            }
            EXPECT_GT(compared, 0);
        }
        EXPECT_GT(slices, 0);
    }
}

// The clip whose SPS carries both NAL and VCL HRD parameters: the dump holds two
// different sub-layer sets, and the record holds the second, the VCL one, read at the
// right bits (the elements after it match too, in MatchFfmpegTraceHeaders).
TEST(ClipParameterSets, NalAndVclHrdKeepTheVclSet) {
    bool haveStream = false, haveTrace = false;
    const std::vector<uint8_t> stream = vt_test::ReadClipFile("hrd_nal_vcl", ".h265", &haveStream);
    const std::vector<uint8_t> traceBytes =
        vt_test::ReadClipFile("hrd_nal_vcl", ".trace.txt", &haveTrace);
    ASSERT_TRUE(haveStream && haveTrace);
    std::vector<TraceUnit> dumpUnits;
    std::string error;
    ASSERT_TRUE(ParseTraceHeadersDump(std::string(traceBytes.begin(), traceBytes.end()), &dumpUnits,
                                      &error))
        << error;
    const TraceUnit* dump = nullptr;
    for (const TraceUnit& u : dumpUnits) {
        if (!u.inExtradata && u.nalUnitType == H265Nalu::SPS_NUT) {
            dump = &u;
            break;
        }
    }
    ASSERT_NE(nullptr, dump);
    // Each of the three elements of the one CPB, NAL set first, then VCL set.
    std::map<std::string, std::vector<int64_t>> sets;
    for (const TraceElement& e : dump->elements) {
        if (e.name == "nal_hrd_parameters_present_flag" ||
            e.name == "vcl_hrd_parameters_present_flag" || e.name == "bit_rate_value_minus1[0]" ||
            e.name == "cpb_size_value_minus1[0]" || e.name == "cbr_flag[0]") {
            sets[e.name].push_back(e.value);
        }
    }
    ASSERT_EQ(std::vector<int64_t>{1}, sets["nal_hrd_parameters_present_flag"]);
    ASSERT_EQ(std::vector<int64_t>{1}, sets["vcl_hrd_parameters_present_flag"]);
    for (const char* name :
         {"bit_rate_value_minus1[0]", "cpb_size_value_minus1[0]", "cbr_flag[0]"}) {
        ASSERT_EQ(2u, sets[name].size()) << name;
        EXPECT_NE(sets[name][0], sets[name][1]) << name << ": the two sets differ";
    }

    const vt_test::NalUnitSpan* spsUnit = nullptr;
    const std::vector<vt_test::NalUnitSpan> units =
        vt_test::SplitAnnexB(stream, vt_test::EmptyUnits::kKept);
    for (const vt_test::NalUnitSpan& u : units) {
        if (u.size >= 2 && u.Type() == H265Nalu::SPS_NUT) {
            spsUnit = &u;
            break;
        }
    }
    ASSERT_NE(nullptr, spsUnit);
    std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
    CRbspBitReader reader(spsUnit->data + 2, spsUnit->data + spsUnit->size);
    ASSERT_EQ(S_OK, reader.ParseSps(sps.get()));
    const H265HrdRecord& hrd = sps->vui.hrd_parameters;
    EXPECT_EQ(1, hrd.nal_hrd_parameters_present_flag);
    EXPECT_EQ(1, hrd.vcl_hrd_parameters_present_flag);
    EXPECT_EQ(sets["bit_rate_value_minus1[0]"][1], hrd.sub_layer_hrd[0].bit_rate_value_minus1[0]);
    EXPECT_EQ(sets["cpb_size_value_minus1[0]"][1], hrd.sub_layer_hrd[0].cpb_size_value_minus1[0]);
    EXPECT_EQ(sets["cbr_flag[0]"][1], hrd.sub_layer_hrd[0].cbr_flag[0]);
    EXPECT_EQ(0, sps->sps_extension_present_flag);
}

}  // namespace
