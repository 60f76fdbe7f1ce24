// Number texts of the settings back ends that read back exactly: the C locale's form,
// which every locale reads alike, with 17 significant digits for a double and 9 for a
// float (each is then the text of exactly one value), and a currency value's exact
// decimal. Portable, so that it is checked natively.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any of the texts below and a NUL.
constexpr size_t kNumberTextRoom = 40;

// v as printf's "%.17g" writes it in the C locale ("0.30000000000000004", "2.5",
// "1e+21", "-0", "inf", "nan"), or as "%.16e" when scientific is set; the length, the
// text NUL-terminated in out.
size_t DoubleToCText(double v, bool scientific, char* out);
// The same for a float with 9 significant digits ("%.9g", "%.8e").
size_t FloatToCText(float v, bool scientific, char* out);
// A currency value (the number times 10,000) as its exact decimal: "-922337203685477.5808",
// "2.5", "3".
size_t CurrencyToCText(int64_t scaled, char* out);

// How a text stands to the C locale's number form.
struct CNumberForm {
    // The whole text is [-]digits[.digits][(e|E)[+|-]digits], or [-]inf, [-]infinity or
    // [-]nan in any case.
    bool matches = false;
    bool special = false;            // inf or nan
    bool negativeZero = false;       // '-' before a mantissa of zeros
    bool lowerCaseExponent = false;  // 'e', as printf writes it ("E" is oleaut32's)
    bool hasExponent = false;
    int significantDigits = 0;  // of the mantissa, from its first digit other than 0
    int fractionDigits = 0;     // behind the '.'
};
CNumberForm ExamineCNumber(const char* s, size_t n);

// The value of a text in the form above (the nearest double or float); false when the
// text is not in that form or lies beyond the type's range.
bool ParseCDouble(const char* s, size_t n, double* v);
bool ParseCFloat(const char* s, size_t n, float* v);
// A currency value from [-]digits[.at most 4 digits], exactly; false for any other text
// and beyond the 64-bit range.
bool ParseCCurrency(const char* s, size_t n, int64_t* scaled);
