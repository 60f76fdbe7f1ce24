/*
 * Converts numbers to text and back through std::to_chars and std::from_chars, which ignore the
 * locale. Reading has two stages: ExamineCNumber checks the whole text against the accepted form,
 * and the conversion runs when it matches. Currency values stay in integer arithmetic throughout,
 * so no digit is lost to rounding. The parsers write their result on success alone.
 */
#include "persist/number_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(const char* s, size_t n, const char* word) {
    const size_t length = std::strlen(word);
    if (n != length)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (Lower(s[i]) != word[i])
            return false;
    }
    return true;
}

template <class T>
size_t ToCText(T v, int precision, bool scientific, char* out) {
    // The general form counts all significant digits but the scientific form counts those behind
    // the point, hence one less: 17 becomes 16, as in "%.16e". The last byte of out is kept for
    // the NUL, and a failed conversion leaves an empty text.
    const std::to_chars_result r =
        std::to_chars(out, out + kNumberTextRoom - 1, v,
                      scientific ? std::chars_format::scientific : std::chars_format::general,
                      scientific ? precision - 1 : precision);
    const size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
    out[n] = 0;
    return n;
}

template <class T>
bool FromCText(const char* s, size_t n, T* v) {
    // from_chars accepts more than the form allows, ".5" for example, so the text is checked
    // first.
    if (!ExamineCNumber(s, n).matches)
        return false;
    T value;
    const std::from_chars_result r = std::from_chars(s, s + n, value, std::chars_format::general);
    // A value out of range, such as "1e999", is refused here.
    if (r.ec != std::errc() || r.ptr != s + n)
        return false;
    *v = value;
    return true;
}

}  // namespace

size_t DoubleToCText(double v, bool scientific, char* out) {
    return ToCText(v, 17, scientific, out);
}

size_t FloatToCText(float v, bool scientific, char* out) {
    return ToCText(v, 9, scientific, out);
}

size_t CurrencyToCText(int64_t scaled, char* out) {
    // The magnitude in unsigned arithmetic: INT64_MIN has no positive counterpart.
    const bool negative = scaled < 0;
    // For INT64_MIN the wrapping subtraction gives 9223372036854775808, its true magnitude.
    const uint64_t magnitude = negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(scaled)
                                        : static_cast<uint64_t>(scaled);
    char digits[24];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof(digits), magnitude / 10000);
    size_t n = 0;
    if (negative)
        out[n++] = '-';
    const size_t whole = static_cast<size_t>(r.ptr - digits);
    std::memcpy(out + n, digits, whole);
    n += whole;
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        out[n++] = '.';
        // Stops when the rest is 0, which drops trailing zeros: 25000 leaves the fraction 5000 and
        // gives "2.5"; 10050 leaves 50 and gives "1.005".
        for (unsigned unit = 1000; unit > 0 && fraction != 0; unit /= 10) {
            out[n++] = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
    }
    out[n] = 0;
    return n;
}

// On an early return for a bad text, matches is false while other fields may already be filled, so
// callers test matches first.
CNumberForm ExamineCNumber(const char* s, size_t n) {
    CNumberForm form;
    if (!s)
        return form;
    size_t i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    if (EqualsIgnoringCase(s + i, n - i, "inf") || EqualsIgnoringCase(s + i, n - i, "infinity") ||
        EqualsIgnoringCase(s + i, n - i, "nan")) {
        form.matches = true;
        form.special = true;
        return form;
    }
    const size_t wholeStart = i;
    bool nonZero = false;
    // Leading zeros are not significant: "0.050" has 2 significant digits and 3 fraction digits.
    auto digit = [&](bool fraction) {
        if (s[i] != '0')
            nonZero = true;
        if (nonZero)
            ++form.significantDigits;
        if (fraction)
            ++form.fractionDigits;
        ++i;
    };
    while (i < n && IsDigit(s[i]))
        digit(false);
    if (i == wholeStart)
        return form;  // a digit first
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i]))
            digit(true);
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        form.hasExponent = true;
        form.lowerCaseExponent = s[i] == 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        const size_t exponentStart = i;
        while (i < n && IsDigit(s[i]))
            ++i;
        // An 'e' with no digits behind it, as in "1e", does not match.
        if (i == exponentStart)
            return form;
    }
    form.matches = i == n;
    form.negativeZero = form.matches && negative && !nonZero;
    return form;
}

bool ParseCDouble(const char* s, size_t n, double* v) {
    return FromCText(s, n, v);
}

bool ParseCFloat(const char* s, size_t n, float* v) {
    return FromCText(s, n, v);
}

bool ParseCCurrency(const char* s, size_t n, int64_t* scaled) {
    const CNumberForm form = ExamineCNumber(s, n);
    // What passes holds digits, at most one '.' and perhaps a leading '-', so the loop below can
    // take any other character as a digit.
    if (!form.matches || form.special || form.hasExponent || form.fractionDigits > 4)
        return false;
    const bool negative = s[0] == '-';
    uint64_t magnitude = 0;
    int fractionDigits = 0;
    bool inFraction = false;
    for (size_t i = negative ? 1 : 0; i < n; ++i) {
        if (s[i] == '.') {
            inFraction = true;
            continue;
        }
        const unsigned d = static_cast<unsigned>(s[i] - '0');
        // Tested before the step, because unsigned overflow would wrap unnoticed.
        if (magnitude > (UINT64_MAX - d) / 10)
            return false;
        magnitude = magnitude * 10 + d;
        if (inFraction)
            ++fractionDigits;
    }
    // Scales to ten-thousandths: "2.5" arrives as 25 with one fraction digit, and three rounds
    // make it 25000.
    for (; fractionDigits < 4; ++fractionDigits) {
        if (magnitude > UINT64_MAX / 10)
            return false;
        magnitude *= 10;
    }
    // The negative side reaches one further: "-922337203685477.5808" fits, the same number without
    // its sign does not.
    const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : INT64_MAX;
    if (magnitude > limit)
        return false;
    *scaled = negative ? static_cast<int64_t>(static_cast<uint64_t>(0) - magnitude)
                       : static_cast<int64_t>(magnitude);
    return true;
}
