// Writes what the sink receives as it arrives: an Annex B stream for an Annex B
// connection, or a .h265s file (FOURCC hev1) with the record of the connection's codec
// data. The file appears under its name only once Commit succeeds.
#pragma once

#include <string>

#include "fileio/output_file.h"
#include "h265s/h265s_file.h"
#include "platform/vt_platform.h"
#include "streams/picture_finder.h"

struct ReceivedProps {
    bool timesValid = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool sync = false;
    bool discontinuity = false;
};

class GraphOutput {
public:
    // Starts the output for samples of the connection's type.
    bool Open(const std::string& path, const AM_MEDIA_TYPE& connection, std::string* error);
    bool Write(const BYTE* data, size_t length, const ReceivedProps& props);
    // Whether what was written holds a picture.
    bool HoldsPicture() const { return pictures_.found(); }
    bool Commit(std::string* error);

private:
    std::string path_;
    bool samples_ = false;  // a .h265s file rather than an Annex B stream
    toolfiles::OutputFile annexB_;
    h265s::Writer writer_;
    std::string error_;
    PictureFinder pictures_;
};
