// Typed numbers in the text back ends (XML file, INI section, registry key) read back
// as the same bits, extremes, -0, infinities and NaN included; and the texts that
// earlier builds wrote (VariantChangeType's) read as VariantChangeType reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "atl/bstr.h"
#include "atl/variant.h"
#include "persist/ini_persistence.h"
#include "persist/reg_persistence.h"
#include "persist/typed_value_text.h"
#include "persist/xml_persistence.h"
#include "settings_object.h"

using persist_test::FreshPath;
using persist_test::Ref;

namespace {

// The registry tests here work beneath this one key, and SetUp and TearDown delete it with its
// whole subtree, so it must name a key that nothing else keeps data in.
const char kKey[] = "Software\\Vorn Tests\\numbers";

// A row of the round trip holds its value as raw bytes, so that one table carries doubles, floats,
// dates, currency and 64-bit integers. Rows are compared with memcmp, because == would take -0 for
// 0 and find a NaN unequal to itself.
struct Value {
    const char* name;
    VARTYPE vt;
    uint64_t bits;  // the value's bytes, little-endian
    // How many bytes of bits count: 4 for a float, 8 for the other types in the table.
    int size;
};

// Copies the bytes of v to the start of bits and leaves the rest zero, so T must be trivially
// copyable and no larger than 8 bytes. For 0.1f the size is 4 and bits is 0x3DCCCCCD.
template <class T>
Value Of(const char* name, VARTYPE vt, T v) {
    Value value = {name, vt, 0, static_cast<int>(sizeof(T))};
    std::memcpy(&value.bits, &v, sizeof(T));
    return value;
}

// The copy gives the double with exactly these bits; a converting cast would give the number
// nearest to the integer instead.
double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

// Values that a text with too few digits would change: 0.1 + 0.2 is 0.30000000000000004, and 15
// digits would print it as 0.3, which is another double. The position in the list becomes the key,
// so a new row may go anywhere.
std::vector<Value> Values() {
    const double inf = std::numeric_limits<double>::infinity();
    CY cyMax;
    cyMax.int64 = INT64_MAX;
    CY cyMin;
    cyMin.int64 = INT64_MIN;
    CY cyTiny;
    // CY counts ten-thousandths, so 1 is the smallest amount above zero, 0.0001.
    cyTiny.int64 = 1;
    return {
        Of("0.1 + 0.2", VT_R8, 0.1 + 0.2),
        Of("1/3", VT_R8, 1.0 / 3),
        Of("pi", VT_R8, 3.141592653589793),
        Of("2^53 + 2", VT_R8, 9007199254740994.0),
        Of("-0", VT_R8, -0.0),
        Of("DBL_MAX", VT_R8, DBL_MAX),
        Of("-DBL_MAX", VT_R8, -DBL_MAX),
        Of("DBL_MIN", VT_R8, DBL_MIN),
        Of("smallest subnormal", VT_R8, 5e-324),
        Of("infinity", VT_R8, inf),
        Of("minus infinity", VT_R8, -inf),
        Of("NaN", VT_R8, std::numeric_limits<double>::quiet_NaN()),
        Of("2.5", VT_R8, 2.5),
        Of("float 0.1", VT_R4, 0.1f),
        Of("FLT_MAX", VT_R4, FLT_MAX),
        Of("smallest float", VT_R4, 1.401298464e-45f),
        Of("float 2^24 + 2", VT_R4, 16777218.0f),
        Of("float -0", VT_R4, -0.0f),
        Of("float infinity", VT_R4, std::numeric_limits<float>::infinity()),
        Of("date with a fraction of a second", VT_DATE, 36526.123456789),
        Of("date before 1899", VT_DATE, -657434.25),
        Of("last second of 9999", VT_DATE, 2958465.99999),
        Of("currency maximum", VT_CY, cyMax),
        Of("currency minimum", VT_CY, cyMin),
        Of("currency 0.0001", VT_CY, cyTiny),
        Of("I8 minimum", VT_I8, INT64_MIN),
        Of("UI8 maximum", VT_UI8, UINT64_MAX),
    };
}

class TypedNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        // SUCCEEDED also takes S_FALSE, the answer when the thread has already entered this
        // apartment; that call needs its CoUninitialize as well.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Clears what an interrupted run may have left behind. The result is ignored because the
        // key is normally absent.
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        CoUninitialize();
    }
};

// Saves the whole table through one object and loads it through a new one, so the values compared
// have passed through the storage and not just through an object's memory.
TEST_F(TypedNumbers, ReadBackAsTheSameBits) {
    const std::string xml = FreshPath("numbers.xml");
    const std::string ini = FreshPath("numbers.ini");
    // Each function opens its own object, lends it to the callback and releases it on return, so
    // the callback must not keep the pointer. Working on INXPersistence lets the same two loops
    // serve all three back ends.
    struct Backend {
        const char* name;
        std::function<void(const std::function<void(INXPersistence*)>&)> save;
        std::function<void(const std::function<void(INXPersistence*)>&)> load;
    };
    const Backend kBackends[] = {
        {"XML file",
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXXMLFilePersistence> b;
             ASSERT_EQ(b->Init(xml.c_str(), "T"), S_OK);
             f(b.operator->());
             // Only the XML back end is asked to Commit here; the INI and registry values must be
             // readable without it.
             ASSERT_EQ(b->Commit(), S_OK);
         },
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXXMLFilePersistence> b;
             ASSERT_EQ(b->Init(xml.c_str(), "T"), S_OK);
             f(b.operator->());
         }},
        {"INI section",
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXIniFilePersistence> b;
             ASSERT_EQ(b->Init(ini.c_str(), "S"), S_OK);
             f(b.operator->());
         },
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXIniFilePersistence> b;
             ASSERT_EQ(b->Init(ini.c_str(), "S"), S_OK);
             f(b.operator->());
         }},
        {"registry key",
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXRegReadablePersistence> b;
             ASSERT_EQ(b->Init(HKEY_CURRENT_USER, kKey), S_OK);
             f(b.operator->());
         },
         [&](const std::function<void(INXPersistence*)>& f) {
             Ref<CNXRegReadablePersistence> b;
             ASSERT_EQ(b->Init(HKEY_CURRENT_USER, kKey), S_OK);
             f(b.operator->());
         }},
    };
    const std::vector<Value> values = Values();
    for (const Backend& backend : kBackends) {
        SCOPED_TRACE(backend.name);
        // A failed ASSERT inside save leaves only that lambda, so the load below still runs and
        // reports its own failures.
        backend.save([&](INXPersistence* p) {
            int i = 0;
            for (const Value& v : values) {
                SCOPED_TRACE(v.name);
                // Keys are v0, v1 and so on, counted alike in both loops. The row names would not
                // do as keys, since "0.1 + 0.2" is no XML name.
                const std::string key = "v" + std::to_string(i++);
                EXPECT_EQ(p->Write(&v.bits, v.size, key.c_str(), kValueTyped, v.vt), S_OK);
            }
        });
        backend.load([&](INXPersistence* p) {
            int i = 0;
            for (const Value& v : values) {
                SCOPED_TRACE(v.name);
                const std::string key = "v" + std::to_string(i++);
                // Starts from a non-zero pattern so that a Read that answers S_OK without storing
                // anything is noticed.
                uint64_t back = 0x5A5A5A5A5A5A5A5AULL;
                EXPECT_EQ(p->Read(&back, v.size, key.c_str(), kValueTyped, v.vt), S_OK);
                // Only v.size bytes are compared: after a float the upper four bytes of back still
                // hold the pattern, while those of v.bits are zero.
                EXPECT_EQ(std::memcmp(&back, &v.bits, static_cast<size_t>(v.size)), 0);
            }
        });
    }
}

// A NaN that carries a payload has no text that reads back as it: the save fails.
TEST_F(TypedNumbers, NaNWithAPayloadIsRefused) {
    // Both are quiet NaNs with the lowest fraction bit set as well, which sets them apart from the
    // plain NaN in Values, which does round-trip.
    const uint64_t payload = 0x7FF8000000000001ULL;
    const uint32_t floatPayload = 0x7FC00001u;
    EXPECT_TRUE(std::isnan(DoubleFromBits(payload)));
    // A non-null start value shows that the function itself sets the result to null when it fails.
    // It points at no string and must never be freed.
    BSTR text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(TypedValueToTextHr(&payload, 8, VT_R8, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(TypedValueToTextHr(&floatPayload, 4, VT_R4, &text), E_INVALIDARG);
    Ref<CNXRegReadablePersistence> reg;
    ASSERT_EQ(reg->Init(HKEY_CURRENT_USER, kKey), S_OK);
    EXPECT_EQ(reg->Write(&payload, 8, "nan", kValueTyped, VT_R8), E_INVALIDARG);
}

// Earlier builds wrote VariantChangeType's texts. A double's and a float's read as
// VariantChangeType reads them, bit for bit. A currency value's text is its exact
// decimal, which VariantChangeType reads through a double, so that beyond 2^53
// ten-thousandths it misses the value by a few (or overflows): it now reads as written,
// which is the same wherever the old reading was right.
TEST_F(TypedNumbers, OldTextsReadAsBefore) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(20240601);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        // The three types take turns, about 6,667 values each.
        const VARTYPE vt = i % 3 == 0 ? VT_R8 : i % 3 == 1 ? VT_R4 : VT_CY;
        VtVariant value;
        V_VT(value.Get()) = vt;
        const uint64_t r = random();
        // The upper 53 bits of r fit a double exactly, and the exponent runs from -150 to 49, so
        // the magnitude stays below 2^102, within the range of a float too. Bit 0 of r, which the
        // shift drops, serves as the sign.
        const double d =
            std::ldexp(static_cast<double>(r >> 11), static_cast<int>(random() % 200) - 150);
        // For currency the right shift by 0 to 63 bits spreads the amounts over all magnitudes;
        // unshifted, nearly all would lie near the ends of the 64-bit range.
        if (vt == VT_R8)
            V_R8(value.Get()) = (r & 1) ? -d : d;
        else if (vt == VT_R4)
            V_R4(value.Get()) = static_cast<float>((r & 1) ? -d : d);
        else
            V_CY(value.Get()).int64 = static_cast<int64_t>(r) >> (random() % 64);
        VtVariant old;
        if (FAILED(VariantChangeType(old.Get(), value.Get(), 0, VT_BSTR)))
            continue;
        VtVariant before;
        if (FAILED(VariantChangeType(before.Get(), old.Get(), 0, vt)))
            continue;  // an old text that never read back
        uint64_t now = 0;
        // Borrows the string pointer held by old, so it is not freed here, and old must outlive
        // the failure message below.
        BSTR text = V_BSTR(old.Get());
        ASSERT_EQ(TextToTypedValue(&text, &now, vt == VT_R4 ? 4 : 8, vt), S_OK);
        // llVal serves only as the address of the variant's data, whichever type it holds.
        // Currency is measured against the original value, the other two against the old reading.
        const void* expected = vt == VT_CY ? &value.Get()->llVal : &before.Get()->llVal;
        ASSERT_EQ(std::memcmp(&now, expected, vt == VT_R4 ? 4 : 8), 0) << std::wstring(text);
        ++compared;
    }
    // Skipped rounds count as nothing, so this floor keeps the test from passing empty. Losing one
    // whole type would leave about 13,333 and fail.
    EXPECT_GT(compared, 15000);
}

}  // namespace
