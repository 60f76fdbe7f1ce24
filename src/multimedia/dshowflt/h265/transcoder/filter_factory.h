// The transcoding filter made without COM's activation: the graph tests link the
// filter and make it here.
#pragma once

#include "platform/vt_platform.h"

#include <strmif.h>

// Makes a new "Vorn H265 Transcoder" filter and answers it with one reference.
HRESULT CreateH265TranscoderFilter(IBaseFilter** out);
