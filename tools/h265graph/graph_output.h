// Writes what the sink received: an Annex B stream for an Annex B connection, or a .h265s
// file (FOURCC hev1) with the record of the connection's codec data.
#pragma once

#include <string>
#include <vector>

#include "h265graph/file_sink.h"
#include "platform/vt_platform.h"

bool WriteGraphOutput(const std::string& path, const AM_MEDIA_TYPE& connection,
                      const std::vector<ReceivedSample>& samples, std::string* error);
