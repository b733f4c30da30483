/*
 * Holds the writing and reading of numbers as text to what the C library does in the C locale. The
 * writing test prints a list of awkward values with snprintf and wants the same text from
 * number::text; the reading test does likewise with strtod and strtof against number::read_prefix.
 * Both record the reference first, under a guard for the C locale, then repeat the module's calls
 * under the C and the users' locale. Tables of fixed rows cover the single forms and number::read,
 * which takes a whole text or refuses it.
 */
#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core_base/number.hpp"

namespace number = core_base::number;
using Form = number::Format::Form;

namespace {

// Values whose digits printf and to_chars could round apart: halves in
// binary and in decimal, neighbours of powers of ten, the ends of the type,
// subnormals, and a spread of bit patterns.
std::vector<double> awkward_values() {
    std::vector<double> out = {0.0, -0.0, 0.5, 0.125, 0.375, 2.5, 3.5, -2.5, 1.005, 2.675, 0.045,
                               1e-7, 9.9999999e-5, 0.30000000000000004, 36.0, 468.6, 9.5, 1e15,
                               123456789.125, 1e22, 1e300, -1e-300, 5e-324, 2.2250738585072014e-308,
                               std::numeric_limits<double>::max(), 0.1f, 1.15f, 72.009};
    std::uint64_t bits = 0x3FF0000000000001ULL;
    for (int i = 0; i < 400; ++i) {
        // Unsigned arithmetic wraps at 2^64 by rule, so each run gets the same patterns. One
        // pattern can feed two values: its top 24 bits divided by 4096 lie from 0 to just under
        // 4096, so the second runs from -2000 to just under 2096.
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            out.push_back(v);
        // The same scattered to the sizes documents use.
        out.push_back(double(bits >> 40) / 4096.0 - 2000.0);
    }
    return out;
}

} // namespace

TEST(Number, WritesEachFormAsItsCases) {
    struct Case {
        const char* name;
        double value;
        number::Format format;
        const char* want;
    };
    // Rounding works on the stored binary value: 0.125 is exact, a true tie, and goes to the even
    // 0.12, while 2.675 is stored a little below and gives 2.67. Trimming takes only zeros after
    // the decimal mark, and the mark itself when nothing follows it: 36.00 becomes 36, but 100
    // stays. The sign outlives both, so -0.001 becomes -0.00 and then -0.
    const Case cases[] = {
        {"point length", 36, {Form::Fixed, 2, true}, "36"},
        {"half point", 0.5, {Form::Fixed, 2, true}, "0.5"},
        {"two decimals kept", 12.25, {Form::Fixed, 2, true}, "12.25"},
        {"fixed keeps zeros", 9.5, {Form::Fixed, 2}, "9.50"},
        {"binary half to even", 0.125, {Form::Fixed, 2}, "0.12"},
        {"below the half", 2.675, {Form::Fixed, 2}, "2.67"},
        {"negative zero stays", -0.001, {Form::Fixed, 2, true}, "-0"},
        {"no digits", 2.5, {Form::Fixed, 0}, "2"},
        {"whole not trimmed", 100, {Form::Fixed, 0, true}, "100"},
        {"scientific", 1500, {Form::Scientific, 2}, "1.50e+03"},
        {"scientific trimmed", 1500, {Form::Scientific, 5, true}, "1.5e+03"},
        {"scientific small", 0.00012345, {Form::Scientific, 3}, "1.234e-04"},
        {"general", 0.0001, {Form::General, 6}, "0.0001"},
        {"general exponent", 1e20, {Form::General, 6}, "1e+20"},
        {"general no digits", 123.456, {Form::General, 0}, "1e+02"},
        {"shortest", 0.30000000000000004, {}, "0.30000000000000004"},
        {"shortest exponent", 1e20, {}, "1e+20"},
        {"shortest whole", 1536.0 / 1024, {}, "1.5"},
        {"Czech comma", 1.5, {Form::Fixed, 1, false, ','}, "1,5"},
        {"Czech comma trimmed", 2, {Form::Fixed, 2, true, ','}, "2"},
        {"Czech comma exponent", 1500, {Form::Scientific, 1, false, ','}, "1,5e+03"},
        {"infinity", -HUGE_VAL, {Form::Fixed, 2}, "-inf"},
        {"not a number", std::nan(""), {Form::Fixed, 2, true}, "nan"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(number::text(c.value, c.format), c.want);
        std::string out = "x=";
        number::append(out, c.value, c.format);
        EXPECT_EQ(out, std::string("x=") + c.want);
    }
    // At most 100 digits, and the widest double has room.
    EXPECT_EQ(number::text(1.0, {Form::Fixed, 500}), "1." + std::string(100, '0'));
    // One sign, 309 digits before the point, the point and 100 digits after it make 411
    // characters.
    EXPECT_EQ(number::text(-std::numeric_limits<double>::max(), {Form::Fixed, 100}).size(), 1 + 309 + 1 + 100u);
    // A float's shortest digits are its own.
    EXPECT_EQ(number::text(0.1f), "0.1");
    EXPECT_EQ(number::text(1.15f, {Form::Fixed, 8}), "1.14999998");
    EXPECT_EQ(number::text(double(0.1f)), "0.10000000149011612");
}

// The reference is the C library in the C locale: the forms write what its
// printf writes there, digit for digit, and the same under the users' locale,
// where printf itself writes a comma.
TEST(Number, WritesWhatPrintfWritesInTheCLocaleUnderEveryLocale) {
    struct Pattern {
        const char* name;
        number::Format format;
        const char* printf_form;
    };
    std::vector<Pattern> patterns;
    for (int d : {0, 1, 2, 6, 14, 17}) {
        patterns.push_back({"%.*f", {Form::Fixed, d}, "%.*f"});
        patterns.push_back({"%.*e", {Form::Scientific, d}, "%.*e"});
        patterns.push_back({"%.*g", {Form::General, d}, "%.*g"});
    }
    const std::vector<double> values = awkward_values();
    // Filled pattern by pattern and, within each, value by value. The checking loop finds its
    // entry by k alone, so both nests must keep the same order.
    std::vector<std::string> want;
    {
        test_peer::LocaleGuard c("C");
        // The longest text is a number near the largest double at 17 decimals: sign, 309 digits,
        // point and 17 more, 328 characters and the closing zero.
        char buf[512];
        for (const Pattern& p : patterns)
            for (double v : values) {
                std::snprintf(buf, sizeof buf, p.printf_form, p.format.digits, v);
                want.push_back(buf);
            }
    }
    for (const char* locale : {"C", test_peer::kUsersLocale}) {
        test_peer::LocaleGuard guard(locale);
        ASSERT_TRUE(guard.ok()) << locale << " is not installed (scripts/setup generates it)";
        std::size_t k = 0;
        for (const Pattern& p : patterns)
            for (double v : values) {
                // ASSERT leaves the test at the first difference; with up to 828 values in 18
                // patterns, one rounding slip could otherwise print thousands of failures.
                ASSERT_EQ(number::text(v, p.format), want[k]) << locale << " " << p.name << " " << p.format.digits
                                                             << " of " << want[k];
                ++k;
            }
    }
    // The users' printf is what this module stands in for.
    test_peer::LocaleGuard cs(test_peer::kUsersLocale);
    char buf[32];
    // Proves that the guard took hold: if printf still wrote 9.50 here, the comparison above would
    // have passed without testing a comma locale.
    std::snprintf(buf, sizeof buf, "%.2f", 9.5);
    EXPECT_STREQ(buf, "9,50");
}

TEST(Number, ReadsWhatStrtodReadsInTheCLocaleUnderEveryLocale) {
    // A prefix ends where the text last completes a number: "1e+" reads as 1 with length 1.
    // Leading spaces count, so "  +1.25e3x" has length 9.
    const char* texts[] = {"0.5in", "  +1.25e3x", "-.5", ".", "+-1", "++1", "-+1", "1e400", "-1e400",
                           "1e-400", "-1e-400", "0.0000000000000000000000000000001e-300", "inf", "-Infinity",
                           "nan", "NaN(12)", "1,5", "", "  ", "5.", "1e+", "1e-5pt", "\t\n7", "2.54cm",
                           "1.7976931348623159e308", "4e-320", "12.5%", "-0", "+", "e5", "007.50"};
    struct Want {
        double d;
        float f;
        std::size_t d_length, f_length;
    };
    std::vector<Want> want;
    {
        test_peer::LocaleGuard c("C");
        for (const char* t : texts) {
            char* d_end = nullptr;
            char* f_end = nullptr;
            const double d = std::strtod(t, &d_end);
            // Read on its own because a float has a narrower range: 4e-320 is a subnormal double
            // but zero as a float. Narrowing the double could also round twice.
            const float f = std::strtof(t, &f_end);
            want.push_back({d, f, std::size_t(d_end - t), std::size_t(f_end - t)});
        }
    }
    // NaN equals nothing, itself included, and -0 equals 0, so plain == would fail the first and
    // miss a lost sign on the second, as in "-1e-400".
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b); };
    for (const char* locale : {"C", test_peer::kUsersLocale}) {
        test_peer::LocaleGuard guard(locale);
        ASSERT_TRUE(guard.ok()) << locale;
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            SCOPED_TRACE(std::string(locale) + " \"" + texts[i] + "\"");
            const auto d = number::read_prefix(texts[i]);
            EXPECT_TRUE(same(d.value, want[i].d)) << d.value << " want " << want[i].d;
            EXPECT_EQ(d.length, want[i].d_length);
            const auto f = number::read_prefix<float>(texts[i]);
            EXPECT_TRUE(same(f.value, want[i].f)) << f.value << " want " << want[i].f;
            EXPECT_EQ(f.length, want[i].f_length);
        }
    }
    // Hexadecimal numbers are the one form strtod reads and files never hold.
    EXPECT_EQ(number::read_prefix("0x10").length, 1u);
    // Under the users' locale strtod stops at the point.
    test_peer::LocaleGuard cs(test_peer::kUsersLocale);
    char* end = nullptr;
    EXPECT_EQ(std::strtod("0.5in", &end), 0.0);
    EXPECT_EQ(number::read_prefix("0.5in").value, 0.5);
}

TEST(Number, ReadsAWholeText) {
    struct Case {
        const char* text;
        // No value means the text must be refused: leading space may stand, but trailing space, a
        // unit or a comma may not. A number too large is no refusal and reads as infinity.
        std::optional<double> want;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" 1.5", 1.5}, {"+2", 2.0}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"1.5 ", std::nullopt},
        {"1,5", std::nullopt}, {"", std::nullopt}, {"pt", std::nullopt}, {"2pt", std::nullopt},
        {"1e999", HUGE_VAL},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(number::read(c.text), c.want);
    }
    EXPECT_EQ(number::read<float>("0.1"), 0.1f);
}
