// GUIDs as text for diagnostic output, and two GUID tests.
#pragma once

#include "platform/vt_platform.h"

// Characters of the braced GUID text and the bytes that hold it with its NUL.
constexpr int kGuidTextLength = 38;
constexpr int kGuidTextSize = kGuidTextLength + 1;

// The filter family's own UDP stream subtype, named by GuidToText.
extern const GUID MEDIASUBTYPE_UDPStream;

// Writes the braced upper-case text of the GUID ("{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}", as StringFromGUID2 writes it) into dst of at least kGuidTextSize
// bytes and returns its length, 38.
int FormatGuid(char* dst, const GUID* guid);

// "GUID_NULL", "MEDIASUBTYPE_UDPStream", or the GUID's text in the next of the calling
// thread's four rotating buffers. "(NULL)" for a null pointer.
const char* GuidToText(const GUID* guid);

// TRUE for a null pointer and for GUID_NULL.
BOOL IsNullGuid(const GUID* guid);

// All 16 bytes equal; two null pointers are equal, one is not.
BOOL GuidEquals(const GUID* a, const GUID* b);
