// The one way to make the transcoding filter: the graph tests and, later, the
// class factory call it.
#pragma once

#include "platform/vt_platform.h"

#include <strmif.h>

// Makes a new "Vorn H265 Transcoder" filter and answers it with one reference.
HRESULT CreateH265TranscoderFilter(IBaseFilter** out);
