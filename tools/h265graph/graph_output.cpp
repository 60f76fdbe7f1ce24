#include "h265graph/graph_output.h"

#include <cstdio>

#include "h265s/h265s_file.h"
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

namespace {

bool WriteAnnexB(const std::string& path, const std::vector<ReceivedSample>& samples,
                 std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + path;
        return false;
    }
    bool ok = true;
    for (const ReceivedSample& s : samples) {
        if (!s.bytes.empty() && std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size())
            ok = false;
    }
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        *error = "cannot write " + path;
    return ok;
}

bool WriteSamples(const std::string& path, const AM_MEDIA_TYPE& connection,
                  const std::vector<ReceivedSample>& samples, std::string* error) {
    const BYTE* record = nullptr;
    DWORD length = 0;
    // Unwraps the hvcC box of the ISOMEDIATYPE subtypes.
    if (FAILED(GetHvcCPayload(&connection, &record, &length)) || length == 0) {
        *error = "the output type carries no hvcC record";
        return false;
    }
    static const char kFourcc[4] = {'h', 'e', 'v', '1'};
    h265s::Writer writer;
    if (!writer.Open(path, kFourcc, record, length, error))
        return false;
    for (const ReceivedSample& s : samples) {
        uint32_t flags = (s.sync ? h265s::kFlagSyncPoint : 0) |
                         (s.discontinuity ? h265s::kFlagDiscontinuity : 0) |
                         (s.timesValid ? h265s::kFlagTimesValid : 0);
        if (!writer.WriteSample(flags, s.timesValid ? s.start : 0, s.timesValid ? s.stop : 0,
                                s.bytes.data(), s.bytes.size(), error)) {
            return false;
        }
    }
    return writer.Close(error);
}

}  // namespace

bool WriteGraphOutput(const std::string& path, const AM_MEDIA_TYPE& connection,
                      const std::vector<ReceivedSample>& samples, std::string* error) {
    if (IsH265Subtype(&connection.subtype))
        return WriteAnnexB(path, samples, error);
    if (IsBoxSubtype(&connection.subtype))
        return WriteSamples(path, connection, samples, error);
    *error = "the output type is not H.265";
    return false;
}
