/*
 * Converts between picture aspect, pixel aspect and the aspect codes of MPEG sequence headers.
 * MPEG-2 codes name the shape of the whole picture, while MPEG-1 codes name the shape of one
 * pixel, so only the latter need the picture size and go through ScaleForAspect to become a
 * picture aspect. SarFromSizes goes the opposite way, from picture aspect to pixel aspect.
 */
#include "buffers/aspect.h"

#include <climits>
#include <cstdint>

namespace {

struct Ratio {
    int num;
    int den;
};

// ISO/IEC 13818-2 Table 6-3, codes 2-4 (picture aspect ratios).
constexpr unsigned kMpeg2FirstCode = 2;
constexpr unsigned kMpeg2LastCode = 4;
constexpr Ratio kMpeg2Aspect[] = {{4, 3}, {16, 9}, {221, 100}};

// Pel aspect codes 1-14 of ISO/IEC 11172-2 as pixel width : pixel height. Codes 8 and
// 12 carry the values the library has always used (9375, 11250), not the standard's.
constexpr unsigned kMpeg1FirstCode = 1;
constexpr unsigned kMpeg1LastCode = 14;
constexpr Ratio kMpeg1PelAspect[] = {
    {1, 1},         {10000, 6735},  {10000, 7031},  {10000, 7615},  {10000, 8055},
    {10000, 8437},  {10000, 8935},  {10000, 9375},  {10000, 9815},  {10000, 10255},
    {10000, 10695}, {10000, 11250}, {10000, 11575}, {10000, 12015},
};

// Euclid's algorithm. Two zeros would give 0 and a division by zero in the caller, so callers pass
// positive terms only.
int64_t Gcd(int64_t a, int64_t b) {
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

void ReduceFraction(int* pNum, int* pDen) {
    int num = *pNum;
    int den = *pDen;
    int smaller = num < den ? num : den;
    if (smaller <= 1)
        return;
    // If the smaller term divides both, it is the divisor itself: 4:8 becomes 1:2. Otherwise
    // 720:576 goes to Gcd, which gives 144 and so 5:4.
    int divisor = (num % smaller == 0 && den % smaller == 0) ? smaller : (int)Gcd(num, den);
    *pNum = num / divisor;
    *pDen = den / divisor;
}

// The side to enlarge is chosen so that neither shrinks: 720x576 with 16:15 pixels keeps its
// height and becomes 768x576.
void ScaleForAspect(int* pX, int* pY, int width, int height, int sarX, int sarY) {
    if (sarX <= 0 || sarY <= 0 || sarX == sarY) {
        *pX = width;
        *pY = height;
    } else if (sarY >= sarX) {
        *pX = width;
        *pY = MulDiv(height, sarY, sarX);
    } else {
        *pX = MulDiv(width, sarX, sarY);
        *pY = height;
    }
}

void SarFromSizes(int* pSarX, int* pSarY, int width, int height, int aspectX, int aspectY) {
    if (width <= 0 || height <= 0 || aspectX <= 0 || aspectY <= 0 ||
        (width == aspectX && height == aspectY)) {
        *pSarX = 1;
        *pSarY = 1;
        return;
    }
    // 64-bit products: height x aspectX passes 32 bits for large sizes.
    int64_t sarX = (int64_t)height * aspectX;
    int64_t sarY = (int64_t)width * aspectY;
    // For 720x576 shown as 4:3 the products are 2304 and 2160, their divisor is 144 and the result
    // is 16:15.
    int64_t divisor = Gcd(sarX, sarY);
    sarX /= divisor;
    sarY /= divisor;
    // A ratio that still does not fit keeps its proportion, approximately.
    while (sarX > INT_MAX || sarY > INT_MAX) {
        // Each halving drops the low bit, so a much smaller term may reach 0; it is raised to 1
        // below.
        sarX >>= 1;
        sarY >>= 1;
    }
    *pSarX = sarX > 0 ? (int)sarX : 1;
    *pSarY = sarY > 0 ? (int)sarY : 1;
}

void AspectSizeFromCode(int width, int height, int* pX, int* pY, BOOL mpeg2, unsigned code) {
    if (mpeg2) {
        // Code 3 picks entry 1, 16:9. Codes outside the table give the picture size itself, which
        // amounts to square pixels.
        if (code >= kMpeg2FirstCode && code <= kMpeg2LastCode) {
            *pX = kMpeg2Aspect[code - kMpeg2FirstCode].num;
            *pY = kMpeg2Aspect[code - kMpeg2FirstCode].den;
        } else {
            *pX = width;
            *pY = height;
        }
        return;
    }
    if (code >= kMpeg1FirstCode && code <= kMpeg1LastCode) {
        const Ratio& sar = kMpeg1PelAspect[code - kMpeg1FirstCode];
        // Code 12 (10000:11250) turns 352x240 into 352x270.
        ScaleForAspect(pX, pY, width, height, sar.num, sar.den);
    } else {
        *pX = width;
        *pY = height;
    }
}

void AspectRatioFromCode(BOOL* pbSampleAspect, int* pNum, int* pDen, BOOL mpeg2, unsigned code) {
    *pbSampleAspect = 1;
    *pNum = 1;
    *pDen = 1;
    // A code outside its table, such as 0, leaves the 1:1 set above.
    if (mpeg2) {
        if (code >= kMpeg2FirstCode && code <= kMpeg2LastCode) {
            *pNum = kMpeg2Aspect[code - kMpeg2FirstCode].num;
            *pDen = kMpeg2Aspect[code - kMpeg2FirstCode].den;
            *pbSampleAspect = FALSE;
        }
    } else if (code >= kMpeg1FirstCode && code <= kMpeg1LastCode) {
        *pNum = kMpeg1PelAspect[code - kMpeg1FirstCode].num;
        *pDen = kMpeg1PelAspect[code - kMpeg1FirstCode].den;
        *pbSampleAspect = TRUE;
    }
}
