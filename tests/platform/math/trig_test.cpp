/*
 * Measures the Trig functions against the C library's long double versions, in units in the last
 * place, and against a table of special values. Seeded generators supply the inputs, with extra
 * samples where accuracy is hard to keep, and UnaryCases pairs them with the one-argument
 * functions. The last test runs the built program and reads the dynamic linker's log to see which
 * definitions the shared libraries call. The accuracy checks depend on long double having more
 * digits than double.
 */
#include "platform/math/trig.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Trig = Wistmoor::Platform::Trig;

namespace
{

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Distance of value from the exact reference in units in the last place of the reference's type.
template <typename T>
double UlpError(T value, long double reference)
{
    int exponent;
    // Splits the reference into m * 2^exponent with m in [0.5, 1). A double has 53 digits, so its
    // step at that size is 2^(exponent - 53): 1.0 is 0.5 * 2^1, which gives 2^-52. The reference
    // must be finite, as frexp leaves the exponent unspecified for infinity and NaN.
    std::frexp(reference, &exponent);
    const int digits = std::numeric_limits<T>::digits;
    // The lower bound is the smallest subnormal step, for double 2^(-1021 - 53) = 2^-1074. Below
    // the normal range the spacing stops shrinking, and without the bound tiny results would be
    // judged by a step the type does not have.
    const long double ulp =
        std::ldexp(1.0L, std::max(exponent - digits, std::numeric_limits<T>::min_exponent - digits));
    return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) / ulp);
}

/// Random doubles whose magnitudes spread evenly over [2^minExp, 2^maxExp], of both signs when signed.
std::vector<double> LogSpread(int minExp, int maxExp, int count, bool bothSigns, uint64_t seed)
{
    // A fixed seed repeats the same samples on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(minExp, maxExp);
    std::vector<double> values;
    for (int i = 0; i < count; i += 1)
    {
        // Draws the exponent, not the value. A uniform draw of the value would put about half of
        // the samples in the top factor of two and almost none near zero.
        const double v = std::exp2(exponent(random));
        values.push_back(bothSigns && (random() & 1) ? -v : v);
    }
    return values;
}

std::vector<double> Uniform(double low, double high, int count, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(low, high);
    std::vector<double> values;
    for (int i = 0; i < count; i += 1)
    {
        values.push_back(value(random));
    }
    return values;
}

struct Unary
{
    std::string name;
    // The table fills this and the next member from the same overloaded name, such as Trig::Sin;
    // the type of the pointer selects the double or the float version.
    double (*ours)(double);
    float (*oursFloat)(float);
    long double (*exact)(long double);
    std::vector<double> inputs;
};

std::vector<double> Join(std::initializer_list<std::vector<double>> parts)
{
    // Keeps the order of the parts, which matters where a joined list is walked in step with
    // another one, as in the Atan2 test.
    std::vector<double> all;
    for (const auto& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

/// Angles a few ulps from multiples of pi/2, where the reduction cancels most of the argument.
std::vector<double> NearQuarterTurns(int count)
{
    std::vector<double> values;
    for (int k = 1; k <= count; k += 1)
    {
        // The product is formed in long double and rounded once to double, so the error of a
        // rounded pi/2 is not multiplied by k.
        const double centre = static_cast<double>(k * 1.57079632679489661923132169163975144L);
        values.push_back(centre);
        values.push_back(std::nextafter(centre, kInf));
        // Takes the neighbour below the multiple and negates it, which covers the other side and
        // the other sign. Three values per k make 60000 angles for a count of 20000.
        values.push_back(-std::nextafter(centre, -kInf));
    }
    return values;
}

std::vector<Unary> UnaryCases()
{
    // Covers everyday angles, angles up to a million, the neighbourhood of quarter turns and
    // magnitudes up to 2^1023, since the reduction to a small angle gets harder as the argument
    // grows.
    const auto angles = Join({Uniform(-10, 10, 100000, 1), Uniform(-1e6, 1e6, 30000, 2), NearQuarterTurns(20000),
                              LogSpread(-40, 1023, 30000, true, 3)});
    // Stays within [-1, 1], the domain of asin and acos. The band just below 1 gets extra samples
    // because the slopes of both functions grow without bound there.
    const auto unit = Join({Uniform(-1, 1, 100000, 4), LogSpread(-60, -1, 30000, true, 5),
                            Uniform(0.49, 0.51, 10000, 6), Uniform(0.999, 1, 10000, 7)});
    const auto slopes = Join({Uniform(-4, 4, 100000, 8), LogSpread(-40, 200, 50000, true, 9)});
    return {
        {"sin", Trig::Sin, Trig::Sin, sinl, angles},   {"cos", Trig::Cos, Trig::Cos, cosl, angles},
        {"tan", Trig::Tan, Trig::Tan, tanl, angles},   {"asin", Trig::Asin, Trig::Asin, asinl, unit},
        {"acos", Trig::Acos, Trig::Acos, acosl, unit}, {"atan", Trig::Atan, Trig::Atan, atanl, slopes},
    };
}

TEST(Trig, EveryFunctionIsWithinOneUlpOverDenseSamples)
{
    for (const Unary& f : UnaryCases())
    {
        double worst = 0;
        double worstFloat = 0;
        double worstAt = 0;
        for (double x : f.inputs)
        {
            const double error = UlpError(f.ours(x), f.exact(x));
            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }
            // The reference is evaluated at the rounded xf, not at x; otherwise the rounding of
            // the input would count as an error of the float function.
            const float xf = static_cast<float>(x);
            worstFloat = std::max(worstFloat, UlpError(f.oursFloat(xf), f.exact(xf)));
        }
        EXPECT_LE(worst, 1.0) << f.name << " at " << worstAt;
        EXPECT_LE(worstFloat, 1.0) << f.name << "f";
    }
}

TEST(Trig, Atan2IsWithinOneUlpInEveryQuadrantAndScale)
{
    const auto ys = LogSpread(-1070, 1023, 200000, true, 10);
    // The two parts add up to 200000 values, as many as ys, because the loop indexes both lists
    // with i.
    const auto xs = Join({LogSpread(-1070, 1023, 100000, true, 11), LogSpread(-3, 3, 100000, true, 12)});
    double worst = 0;
    double worstFloat = 0;
    // Even i derives y from x by a factor of 2^(i % 7 - 3), between 1/8 and 8, and takes the sign
    // of ys[i]; i = 8 gives 2^-2 = 1/4. Odd i uses the independent y.
    for (size_t i = 0; i < ys.size(); i += 1)
    {
        // Pairs of near scale for half the samples, where the ratio is neither tiny nor huge.
        const double y =
            i % 2 ? ys[i] : std::copysign(std::fabs(xs[i]) * std::exp2(static_cast<int>(i % 7) - 3), ys[i]);
        worst = std::max(worst, UlpError(Trig::Atan2(y, xs[i]), atan2l(y, xs[i])));
        // The clamp keeps the conversion within the range of float, which ends near 3.4e38. Very
        // small values may still round to zero, and the reference sees the same rounded pair.
        const float yf = static_cast<float>(std::clamp(y, -1e30, 1e30));
        const float xf = static_cast<float>(std::clamp(xs[i], -1e30, 1e30));
        worstFloat = std::max(worstFloat, UlpError(Trig::Atan2(yf, xf), atan2l(yf, xf)));
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_LE(worstFloat, 1.0);
}

TEST(Trig, SinCosMatchesTheSeparateFunctions)
{
    for (double x : Join({Uniform(-100, 100, 20000, 13), LogSpread(-40, 1023, 2000, true, 14)}))
    {
        double s;
        double c;
        Trig::SinCos(x, s, c);
        // Demands equality, not closeness: code that switches between SinCos and the separate
        // calls must get the same numbers.
        ASSERT_EQ(s, Trig::Sin(x)) << x;
        ASSERT_EQ(c, Trig::Cos(x)) << x;
        // Larger values do not fit in a float, so the float half is skipped for them.
        if (std::fabs(x) > 3e38)
        {
            continue;
        }
        float sf;
        float cf;
        Trig::SinCos(static_cast<float>(x), sf, cf);
        ASSERT_EQ(sf, Trig::Sin(static_cast<float>(x))) << x;
        ASSERT_EQ(cf, Trig::Cos(static_cast<float>(x))) << x;
    }
}

/// Exact expected results, compared bit for bit (NaN matches NaN); signs of zero count.
struct Special
{
    const char* what;
    double result;
    double expected;
};

// The atan2 rows depend on the signs of zeros: with y = +0 the result is 0 for x = +0 but pi for x
// = -0, and a y of -0 turns these into -0 and -pi. The last two rows check extreme ratios: 1e-300
// over -1 rounds to pi, while 1 over 1e300 must give 1e-300 and not drop to zero.
TEST(Trig, SpecialValuesFollowTheCLibraryConventions)
{
    const double pi = static_cast<double>(3.14159265358979323846264338327950288L);
    // Halving is exact in binary, so halfPi and quarterPi are the double pi divided by 2 and by 4
    // without further rounding.
    const double halfPi = static_cast<double>(1.57079632679489661923132169163975144L);
    const double quarterPi = static_cast<double>(0.785398163397448309615660845819875721L);
    // clang-format off
    const Special cases[] = {
        {"sin(+0)", Trig::Sin(0.0), 0.0},          {"sin(-0)", Trig::Sin(-0.0), -0.0},
        {"cos(-0)", Trig::Cos(-0.0), 1.0},         {"tan(-0)", Trig::Tan(-0.0), -0.0},
        {"sin(inf)", Trig::Sin(kInf), kNaN},       {"cos(-inf)", Trig::Cos(-kInf), kNaN},
        {"tan(inf)", Trig::Tan(kInf), kNaN},       {"sin(nan)", Trig::Sin(kNaN), kNaN},
        {"asin(-0)", Trig::Asin(-0.0), -0.0},      {"asin(1)", Trig::Asin(1.0), halfPi},
        {"asin(-1)", Trig::Asin(-1.0), -halfPi},   {"asin(1+)", Trig::Asin(std::nextafter(1.0, 2.0)), kNaN},
        {"asin(inf)", Trig::Asin(kInf), kNaN},     {"acos(1)", Trig::Acos(1.0), 0.0},
        {"acos(-1)", Trig::Acos(-1.0), pi},        {"acos(0)", Trig::Acos(0.0), halfPi},
        {"acos(-2)", Trig::Acos(-2.0), kNaN},      {"acos(nan)", Trig::Acos(kNaN), kNaN},
        {"atan(-0)", Trig::Atan(-0.0), -0.0},      {"atan(inf)", Trig::Atan(kInf), halfPi},
        {"atan(-inf)", Trig::Atan(-kInf), -halfPi}, {"atan(nan)", Trig::Atan(kNaN), kNaN},
        {"atan2(+0,+0)", Trig::Atan2(0.0, 0.0), 0.0},     {"atan2(-0,+0)", Trig::Atan2(-0.0, 0.0), -0.0},
        {"atan2(+0,-0)", Trig::Atan2(0.0, -0.0), pi},     {"atan2(-0,-0)", Trig::Atan2(-0.0, -0.0), -pi},
        {"atan2(+0,-1)", Trig::Atan2(0.0, -1.0), pi},     {"atan2(-0,-1)", Trig::Atan2(-0.0, -1.0), -pi},
        {"atan2(1,0)", Trig::Atan2(1.0, 0.0), halfPi},    {"atan2(-1,-0)", Trig::Atan2(-1.0, -0.0), -halfPi},
        {"atan2(inf,inf)", Trig::Atan2(kInf, kInf), quarterPi},
        {"atan2(-inf,-inf)", Trig::Atan2(-kInf, -kInf), -3 * quarterPi},
        {"atan2(1,inf)", Trig::Atan2(1.0, kInf), 0.0},    {"atan2(-1,-inf)", Trig::Atan2(-1.0, -kInf), -pi},
        {"atan2(inf,1)", Trig::Atan2(kInf, 1.0), halfPi}, {"atan2(nan,1)", Trig::Atan2(kNaN, 1.0), kNaN},
        {"atan2(1,nan)", Trig::Atan2(1.0, kNaN), kNaN},
        {"atan2(tiny,-1)", Trig::Atan2(1e-300, -1.0), pi},
        {"atan2(1,huge)", Trig::Atan2(1.0, 1e300), 1e-300},
    };
    // clang-format on
    for (const Special& c : cases)
    {
        // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.expected))
        {
            EXPECT_TRUE(std::isnan(c.result)) << c.what << " = " << c.result;
        }
        else
        {
            EXPECT_EQ(c.result, c.expected) << c.what;
            // 0.0 == -0.0 holds, so a lost sign of zero shows up only here.
            EXPECT_EQ(std::signbit(c.result), std::signbit(c.expected)) << c.what;
        }
    }
}

TEST(Trig, HugeArgumentsAreReducedExactly)
{
    // Close to 2^1023 neighbouring doubles are 2^971 apart, far more than a full turn. Subtracting
    // a rounded multiple of pi would leave no correct digits, so the reduction needs many more
    // digits of pi than a double holds.
    const double huge[] = {0x1p20,
                           1e22,
                           0x1.fffffffffffffp1023,
                           0x1p1023,
                           1.0e300,
                           -6381956970095103.0 * 0x1p797,
                           5.319372648326541e+255,
                           1.0e16 * 3.14159265358979323846};
    for (double x : huge)
    {
        EXPECT_LE(UlpError(Trig::Sin(x), sinl(x)), 1.0) << x;
        EXPECT_LE(UlpError(Trig::Cos(x), cosl(x)), 1.0) << x;
        EXPECT_LE(UlpError(Trig::Tan(x), tanl(x)), 1.0) << x;
    }
    const float hugeFloat[] = {3.4028235e38f, 1e20f, -8.5e37f, 16777216.0f};
    for (float x : hugeFloat)
    {
        EXPECT_LE(UlpError(Trig::Sin(x), sinl(x)), 1.0) << x;
        EXPECT_LE(UlpError(Trig::Cos(x), cosl(x)), 1.0) << x;
    }
}

// The program defines the C library's names; the shared physics and navigation libraries must bind to these
// definitions and not to the C library's, or the desktop and the browser would step differently. The dynamic
// linker's own record of its bindings, with every symbol bound at start-up, shows where each call lands.
TEST(Trig, TheSharedPhysicsAndNavigationLibrariesBindToTheProgramsDefinitions)
{
    // The process id keeps parallel test runs apart. The linker appends the id of the traced
    // process to this name, so the loop below finds the files by their prefix.
    const std::string log = ::testing::TempDir() + "trig_bindings_" + std::to_string(getpid());
    // The variables stand before the program's name, so they apply to the program and not to the
    // shell that std::system starts. The log goes to files because the program's own output is
    // discarded.
    const std::string command =
        "LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT=" + log + " " WISTMOOR_BINARY " --help > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(::testing::TempDir()))
    {
        // rfind with position 0 can match at the start only, which makes it a test for a prefix.
        if (entry.path().filename().string().rfind("trig_bindings_" + std::to_string(getpid()), 0) == 0)
        {
            std::ifstream in(entry.path());
            text += std::string(std::istreambuf_iterator<char>(in), {});
            std::filesystem::remove(entry.path());
        }
    }
    // Group 1 is the library name up to the first character outside \w, so a version suffix such
    // as .so.3 is dropped; group 2 is the file the call was bound to, and group 3 the function.
    // The optional f also catches the float variants.
    const std::regex binding(
        R"(binding file \S*/(lib\w+)\S* \[0\] to (\S+) \[0\]: normal symbol `(sin|cos|tan|asin|acos|atan|atan2|sincos)f?')");
    std::map<std::string, int> ours;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), binding); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        // Applies to any library the pattern finds, not just to the four named below. File names
        // are compared without directories, because the log may write the path differently.
        EXPECT_EQ(std::filesystem::path(m[2].str()).filename(), std::filesystem::path(WISTMOOR_BINARY).filename())
            << m[1] << " binds " << m[3] << " elsewhere";
        ours[m[1]] += 1;
    }
    // Guards against an empty success: if a library bound none of these functions, or the log did
    // not fit the pattern, the loop above would have nothing to check for it. Indexing the map
    // creates a count of 0 for a missing name.
    for (const char* library : {"libBulletDynamics", "libBulletCollision", "libLinearMath", "libDetourCrowd"})
    {
        EXPECT_GT(ours[library], 0) << library << " bound no trigonometric function to the program";
    }
}

} // namespace
