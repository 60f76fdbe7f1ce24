// Typed settings values and their text form. A typed value is size bytes (at most 8)
// lying in the data area of a VARIANT of type vt; its text is that VARIANT converted to
// VT_BSTR with VariantChangeType (no flags, the user's default locale), and back. A
// VT_BSTR value is its own text.
//
// Doubles, floats, dates and currency values are the exception, since that text keeps
// 15 digits and follows the locale: they are written in the C locale's form, which
// reads back as the same bits (doubles and dates with 17 significant digits, floats
// with 9, currency as its exact decimal; -0, infinities and NaN as "-0", "inf", "nan").
// A NaN that carries a payload has no such text and answers E_INVALIDARG. Reading takes
// both forms: VariantChangeType's texts read as they always did (through it, in the
// invariant locale when they are in the C form too), except that a currency text reads
// as the exact decimal it is.
//
// The types whose value owns no memory and fits the 8-byte data area are accepted, and
// VT_BSTR; any other type answers DISP_E_BADVARTYPE, a size above 8 E_INVALIDARG.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>

constexpr size_t kMaxTypedValueSize = 8;

// S_OK when vt and size describe a value these functions can move.
HRESULT CheckTypedValue(size_t size, VARTYPE vt);

// The text form into *text (a new BSTR, the caller's); a NULL VT_BSTR value gives NULL
// and S_OK. A conversion failure is returned.
HRESULT TypedValueToTextHr(const void* data, size_t size, VARTYPE vt, BSTR* text);
// The same as a BSTR of the caller's; NULL for no text or any failure.
BSTR TypedValueToText(const void* data, size_t size, VARTYPE vt);

// The value of type vt that *text (the caller's) converts to; its first size bytes go
// to data. A conversion failure is returned and data is left untouched. For VT_BSTR
// data receives a new BSTR that the caller owns.
HRESULT TextToTypedValue(const BSTR* text, void* data, size_t size, VARTYPE vt);
// The same from narrow text in CP_THREAD_ACP (NULL counts as no text).
HRESULT AnsiTextToTypedValue(const char* text, void* data, size_t size, VARTYPE vt);
