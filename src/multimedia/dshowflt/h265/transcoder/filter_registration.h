// The filter's DirectShow registration record: merit MERIT_DO_NOT_USE, so that
// automatic graph building never picks it, and its two pins with their media types.
#pragma once

#include "baseclasses/setup_records.h"

extern const AMOVIESETUP_FILTER sudH265Transcoder;
