// Results of the H.265 syntax parsers.
#pragma once

#include "platform/vt_platform.h"

// A count read from the stream exceeds the record table it would index or size. The
// parse stops there; what was read before stays in the record. Callers test the sign.
constexpr HRESULT kH265ParseRefused = static_cast<HRESULT>(0x80040265);
