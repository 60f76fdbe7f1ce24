// A VARIANT's value as text for trace lines.
#pragma once

#include "platform/vt_platform.h"

// Integers and reals as Int64ToText, UInt64ToText and DoubleToText give them, a BSTR
// as its narrow text, any other type as "(Type=%8X,val=%08X)". Four rotating buffers.
const char* VariantToText(const VARIANT* value);
