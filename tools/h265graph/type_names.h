// Names of the media type GUIDs the harness prints.
#pragma once

#include <string>

#include "platform/vt_platform.h"

std::string SubtypeName(const GUID& subtype);
std::string FormatTypeName(const GUID& formattype);
// "<subtype> <format type> codec data <n> bytes"
std::string DescribeType(const AM_MEDIA_TYPE& mt);
