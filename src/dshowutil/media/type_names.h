// Names of DirectShow format types, major types, time formats and compressions for
// diagnostic text: constant texts, or GuidToText for an identifier not in the tables.
#pragma once

#include "platform/vt_platform.h"

// The filter family's own major type, named "MEDIATYPE_VMRT".
extern const GUID MEDIATYPE_VMRT;
// The time format of absolute times, named "Absolute time".
extern const GUID TIME_FORMAT_ABSOLUTE;

const char* GetFormatTypeName(const GUID* formattype);
const char* GetMajorTypeName(const GUID* majortype);
// "(NULL)" for a null pointer; GUID_NULL (TIME_FORMAT_NONE) is "None".
const char* GetTimeFormatName(const GUID* timeFormat);

// For a FOURCC-family GUID (XXXXXXXX-0000-0010-8000-00AA00389B71): the BITMAPINFOHEADER
// compression names of codes 0 to 5, else "0x%08X (FOURCC)" in the next of the calling
// thread's four rotating buffers; any other GUID: GuidToText.
const char* GetCompressionName(const GUID* subtype);
