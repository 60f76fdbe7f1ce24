// UTF-16 text for narrow trace lines and dialogs: conversion and bounded wide printf.
#pragma once

#include "platform/vt_platform.h"

// src converted in codePage into dst (dstBytes bytes, the NUL included). dst is made
// empty first; the result is dst, or NULL when dst or src is NULL, dstBytes is below 1
// or the conversion fails (then dst holds what the conversion left, terminated).
const char* WideToNarrow(char* dst, const wchar_t* src, int dstBytes, UINT codePage);

// Wide printf into dst (dstChars characters, the NUL included), with the platform's
// wide conventions (%s takes a wide string). The characters written, or -1 on a format
// error or when the text does not fit; dst is always terminated.
int FormatWide(wchar_t* dst, int dstChars, const wchar_t* format, ...);
