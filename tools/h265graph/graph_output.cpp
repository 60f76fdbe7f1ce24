/*
 * The connection's subtype settles the output form once, in Open, and Write and Commit follow that
 * choice through samples_. Open has to succeed first, since it opens the writer the other two use.
 * Write shows each buffer to the picture finder before storing it, so HoldsPicture can answer
 * before Commit.
 */
#include "h265graph/graph_output.h"

#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

bool GraphOutput::Open(const std::string& path, const AM_MEDIA_TYPE& connection,
                       std::string* error) {
    path_ = path;
    if (IsH265Subtype(&connection.subtype)) {
        samples_ = false;
        return annexB_.Open(path, error);
    }
    if (!IsBoxSubtype(&connection.subtype)) {
        *error = "the output type is not H.265";
        return false;
    }
    const BYTE* record = nullptr;
    DWORD length = 0;
    // Unwraps the hvcC box of the ISOMEDIATYPE subtypes.
    if (FAILED(GetHvcCPayload(&connection, &record, &length)) || length == 0) {
        *error = "the output type carries no hvcC record";
        return false;
    }
    static const char kFourcc[4] = {'h', 'e', 'v', '1'};
    samples_ = true;
    return writer_.Open(path, kFourcc, record, length, error);
}

bool GraphOutput::Write(const BYTE* data, size_t length, const ReceivedProps& props) {
    if (!samples_) {
        pictures_.SeeAnnexB(data, length);
        return annexB_.Write(data, length);
    }
    pictures_.SeeLengthPrefixed(data, length);
    uint32_t flags = (props.sync ? h265s::kFlagSyncPoint : 0) |
                     (props.discontinuity ? h265s::kFlagDiscontinuity : 0) |
                     (props.timesValid ? h265s::kFlagTimesValid : 0);
    // Without valid times, start and stop are stored as 0 and the times-valid flag stays clear.
    return writer_.WriteSample(flags, props.timesValid ? props.start : 0,
                               props.timesValid ? props.stop : 0, data, length, &error_);
}

bool GraphOutput::Commit(std::string* error) {
    if (!samples_)
        return annexB_.Commit(error);
    // Only WriteSample is handed error_, so text here means a sample failed to be written and the
    // file is discarded instead of closed.
    if (!error_.empty()) {
        *error = error_;
        writer_.Discard();
        return false;
    }
    return writer_.Close(error);
}
