#include "platform/math/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// Built with -ffp-contract=off: every product and sum below is rounded on its own, as the exact-error steps need and
// as the browser build (which has no fused multiply-add) does.

namespace Wistmoor::Platform::Trig
{
namespace
{

/// An unevaluated sum hi + lo with |lo| below half an ulp of hi (or close to it).
struct Pair
{
    double hi;
    double lo;
};

//--- Exact sums and products

Pair TwoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

Pair Normalise(double hi, double lo)
{
    const double s = hi + lo;
    return {s, lo - (s - hi)};
}

/// Halves of 26 bits whose products with another such half are exact.
Pair Split(double a)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

Pair TwoProduct(double a, double b)
{
    const double p = a * b;
    const Pair x = Split(a);
    const Pair y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

//--- Constants

constexpr double kPio2Hi = 0x1.921fb54442d18p+0;
constexpr double kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;

// pi/2 in four parts; the first three have 33 significant bits, so their products with a quadrant count below 2^20
// are exact.
constexpr double kPio2Part1 = 0x1.921fb544p+0;
constexpr double kPio2Part2 = 0x1.0b4611a6p-34;
constexpr double kPio2Part3 = 0x1.3198a2ep-69;
constexpr double kPio2Part4 = 0x1.b839a252049c1p-104;

// The first 1280 bits of the fraction 2/pi, most significant first.
constexpr uint64_t kTwoOverPi[] = {
    0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL, 0xdb6295993c439041ULL, 0xfe5163abdebbc561ULL, 0xb7246e3a424dd2e0ULL,
    0x06492eea09d1921cULL, 0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL, 0xe99c7026b45f7e41ULL, 0x3991d639835339f4ULL,
    0x9c845f8bbdf9283bULL, 0x1ff897ffde05980fULL, 0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL, 0x4f463f669e5fea2dULL,
    0x7527bac7ebe5f17bULL, 0x3d0739f78a5292eaULL, 0x6bfb5fb11f8d5d08ULL, 0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
};

// Polynomials in z = x^2, lowest power first: sin x = x + x z S(z) and cos x = 1 - z/2 + z^2 C(z) on [-pi/4, pi/4];
// asin x = x + x z A(z) for z in [0, 1/4]; atan x = x + x z T(z) for |x| <= 7/16. Near-minimax fits of relative
// error below 2^-57.
constexpr double kSin[7] = {-0.16666666666666666,   0.008333333333333331,    -0.00019841269841265065,
                            2.7557319219339167e-06, -2.5052106232447578e-08, 1.6058531618986147e-10,
                            -7.586697117706918e-13};
constexpr double kCos[7] = {0.041666666666666664,    -0.0013888888888888887, 2.4801587301584645e-05,
                            -2.7557319221402824e-07, 2.087675579108042e-09,  -1.1470460887609959e-11,
                            4.7458719020432915e-14};
constexpr double kAsin[14] = {0.16666666666666666,  0.07500000000000118,  0.044642857142551895,  0.03038194447553234,
                              0.02237215744350722,  0.017352816540325496, 0.01396378001220357,   0.011566459612121669,
                              0.009621842970100282, 0.009319560794767446, 0.0030448799094556773, 0.019554513336123378,
                              -0.01924167174674304, 0.02961201126495512};
constexpr double kAtan[13] = {-0.3333333333333333,  0.1999999999999997,  -0.14285714285705997, 0.11111111110153861,
                              -0.09090909033322568, 0.07692305624498978, -0.06666618822057546, 0.05881607126271881,
                              -0.05255135806213889, 0.04701887666736345, -0.04037615888958563, 0.029171962357654856,
                              -0.012516453095688529};

template <size_t N>
double Polynomial(const double (&c)[N], double z)
{
    double sum = c[N - 1];
    for (size_t i = N - 1; i-- > 0;)
    {
        sum = sum * z + c[i];
    }
    return sum;
}

//--- Reduction by pi/2

/// x - quadrant * pi/2 as hi + lo, with |hi| at most a little over pi/4.
struct Reduced
{
    int quadrant; // 0..3
    Pair y;
};

Reduced ReduceModerate(double x)
{
    const double k = std::nearbyint(x * kInvPio2);
    // Exact: k * part1 has at most 53 bits and lies within a factor of two of x.
    Pair acc{x - k * kPio2Part1, 0.0};
    for (double part : {kPio2Part2, kPio2Part3, kPio2Part4})
    {
        const Pair s = TwoSum(acc.hi, -k * part);
        acc = {s.hi, acc.lo + s.lo};
    }
    return {static_cast<int>(static_cast<int64_t>(k) & 3), Normalise(acc.hi, acc.lo)};
}

/// A 128-bit product.
struct Wide
{
    uint64_t high;
    uint64_t low;
};

Wide Multiply(uint64_t a, uint64_t b)
{
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
}

/// 64 bits of the 320-bit number p (least significant limb first) starting at bit position from (may be negative).
uint64_t BitsAt(const uint64_t (&p)[5], int from)
{
    uint64_t result = 0;
    for (int bit = 0; bit < 64; bit += 1)
    {
        const int at = from + bit;
        if (at >= 0 && at < 320 && ((p[at / 64] >> (at % 64)) & 1u))
        {
            result |= uint64_t{1} << bit;
        }
    }
    return result;
}

/// Reduction of a finite x >= 2^20 by multiplying its integer significand with a window of the bits of 2/pi.
Reduced ReduceLarge(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075; // x = m * 2^exponent
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // Chunk j contributes m * chunk * 2^(exponent - 64 (j + 1)); while that scale is 4 or more it only adds whole
    // turns, so the window starts at the first chunk below it.
    int first = 0;
    while (exponent - 64 * (first + 1) >= 2)
    {
        first += 1;
    }
    // Four chunks: the bits left out weigh below 2^-137 of the fraction's scale, which stays at least 2^-62 for any
    // double.
    uint64_t product[5] = {};
    for (int i = 0; i < 4; i += 1)
    {
        // The chunk first + 3 - i lands at limb i.
        const Wide part = Multiply(m, kTwoOverPi[first + 3 - i]);
        uint64_t carry = 0;
        for (int limb = i; limb < 5; limb += 1)
        {
            const uint64_t add = limb == i ? part.low : (limb == i + 1 ? part.high : 0);
            const uint64_t sum = product[limb] + add;
            const uint64_t total = sum + carry;
            carry = (sum < add ? 1 : 0) + (total < sum ? 1 : 0);
            product[limb] = total;
        }
    }
    const int point = 64 * (first + 4) - exponent; // product * 2^-point = x * 2/pi modulo 4
    int quadrant = static_cast<int>(BitsAt(product, point) & 3);
    uint64_t high = BitsAt(product, point - 64);
    uint64_t low = BitsAt(product, point - 128);
    double sign = 1.0;
    if (high >> 63)
    {
        // A fraction of a half or more rounds up to the next quadrant and leaves a negative remainder.
        quadrant = (quadrant + 1) & 3;
        high = ~high;
        low = ~low + 1;
        high += low == 0 ? 1 : 0;
        sign = -1.0;
    }
    // The 128-bit fraction in 53-bit pieces, each exact as a double.
    const double f0 = static_cast<double>(high >> 11) * 0x1p-53;
    const double f1 = static_cast<double>(((high & 0x7ff) << 42) | (low >> 22)) * 0x1p-106;
    const double f2 = static_cast<double>(low & 0x3fffff) * 0x1p-128;
    const Pair s = TwoSum(f0, f1);
    const Pair f = Normalise(s.hi, s.lo + f2);
    const Pair p = TwoProduct(f.hi, kPio2Hi);
    const Pair y = Normalise(p.hi, p.lo + (f.hi * kPio2Lo + f.lo * kPio2Hi));
    return {quadrant, {sign * y.hi, sign * y.lo}};
}

Reduced Reduce(double x)
{
    if (std::fabs(x) <= 0x1.921fb54442d18p-1)
    {
        return {0, {x, 0.0}};
    }
    if (std::fabs(x) < 0x1p20)
    {
        return ReduceModerate(x);
    }
    if (x > 0)
    {
        return ReduceLarge(x);
    }
    const Reduced r = ReduceLarge(-x);
    return {(4 - r.quadrant) & 3, {-r.y.hi, -r.y.lo}};
}

//--- Kernels on [-pi/4, pi/4]; y.lo is the reduction's low part

/// sin(y) as y + tail, |tail| < |y| / 5.
Pair SinParts(const Pair& y)
{
    const double z = y.hi * y.hi;
    return {y.hi, y.hi * z * Polynomial(kSin, z) + y.lo * (1.0 - 0.5 * z)};
}

/// cos(y) as w + tail: w = 1 - z/2 rounded, and the tail recovers its rounding and that of z.
Pair CosParts(const Pair& y)
{
    const Pair z = TwoProduct(y.hi, y.hi);
    const double hz = 0.5 * z.hi;
    const double w = 1.0 - hz;
    return {w, ((1.0 - w) - hz) + (z.hi * z.hi * Polynomial(kCos, z.hi) - (0.5 * z.lo + y.hi * y.lo))};
}

/// (a.hi + a.lo) / (b.hi + b.lo) rounded once, to within a small fraction of an ulp before that rounding.
double Divide(const Pair& a, const Pair& b)
{
    const Pair n = Normalise(a.hi, a.lo);
    const Pair d = Normalise(b.hi, b.lo);
    const double q = n.hi / d.hi;
    const Pair p = TwoProduct(q, d.hi);
    const double r = ((n.hi - p.hi) - p.lo) + n.lo - q * d.lo;
    return q + r / d.hi;
}

double Sum(const Pair& p)
{
    return p.hi + p.lo;
}

Pair Negate(const Pair& p)
{
    return {-p.hi, -p.lo};
}

//--- Inverse functions

/// sqrt(t) as hi + lo.
Pair SqrtParts(double t)
{
    const double hi = std::sqrt(t);
    if (hi == 0.0)
    {
        return {0.0, 0.0};
    }
    const Pair square = TwoProduct(hi, hi);
    return {hi, ((t - square.hi) - square.lo) / (2.0 * hi)};
}

/// asin(s) - s.hi for s = sqrt(t), t in [0, 1/4].
double AsinTailOfRoot(const Pair& s, double t)
{
    return s.lo + s.hi * t * Polynomial(kAsin, t);
}

/// atan(x + xlo) for x >= 0 finite, as hi + lo.
Pair AtanPositive(double x, double xlo)
{
    if (x < 0.4375)
    {
        const double z = x * x;
        return Normalise(x, xlo + x * z * Polynomial(kAtan, z));
    }
    // atan(x) = atan(c) + atan(t) with t = (x - c) / (1 + c x), |t| <= 7/16.
    Pair base;
    double t;
    double tlo;
    if (x >= 2.4375)
    {
        if (x > 0x1p60)
        {
            return {kPio2Hi, kPio2Lo - 1.0 / x};
        }
        base = {kPio2Hi, kPio2Lo};
        t = -1.0 / x;
        const Pair p = TwoProduct(t, x);
        tlo = ((-1.0 - p.hi) - p.lo - t * xlo) / x;
    }
    else
    {
        double c;
        if (x < 0.6875)
        {
            c = 0.5;
            base = {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56};
        }
        else if (x < 1.1875)
        {
            c = 1.0;
            base = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};
        }
        else
        {
            c = 1.5;
            base = {0x1.f730bd281f69bp-1, 0x1.007887af0cbbdp-56};
        }
        const double numerator = x - c; // exact: x lies within a factor of two of c
        const Pair cx = TwoSum(x * (c == 1.5 ? 1.0 : c), c == 1.5 ? 0.5 * x : 0.0);
        const Pair d = TwoSum(1.0, cx.hi);
        const Pair den = Normalise(d.hi, d.lo + cx.lo + c * xlo);
        t = numerator / den.hi;
        const Pair p = TwoProduct(t, den.hi);
        tlo = (((numerator - p.hi) - p.lo) + xlo - t * den.lo) / den.hi;
    }
    const double z = t * t;
    const Pair s = TwoSum(base.hi, t);
    return Normalise(s.hi, s.lo + (tlo + t * z * Polynomial(kAtan, z) + base.lo));
}

} // namespace

//--- Double

double Sin(double x)
{
    if (!std::isfinite(x))
    {
        return x - x;
    }
    if (std::fabs(x) < 0x1p-26)
    {
        return x;
    }
    const Reduced r = Reduce(x);
    switch (r.quadrant)
    {
        case 0:
            return Sum(SinParts(r.y));
        case 1:
            return Sum(CosParts(r.y));
        case 2:
            return -Sum(SinParts(r.y));
        default:
            return -Sum(CosParts(r.y));
    }
}

double Cos(double x)
{
    if (!std::isfinite(x))
    {
        return x - x;
    }
    if (std::fabs(x) < 0x1p-27)
    {
        return 1.0;
    }
    const Reduced r = Reduce(x);
    switch (r.quadrant)
    {
        case 0:
            return Sum(CosParts(r.y));
        case 1:
            return -Sum(SinParts(r.y));
        case 2:
            return -Sum(CosParts(r.y));
        default:
            return Sum(SinParts(r.y));
    }
}

void SinCos(double x, double& sine, double& cosine)
{
    if (!std::isfinite(x) || std::fabs(x) < 0x1p-27)
    {
        sine = Sin(x);
        cosine = Cos(x);
        return;
    }
    const Reduced r = Reduce(x);
    const double s = Sum(SinParts(r.y));
    const double c = Sum(CosParts(r.y));
    const double table[4][2] = {{s, c}, {c, -s}, {-s, -c}, {-c, s}};
    sine = table[r.quadrant][0];
    cosine = table[r.quadrant][1];
}

double Tan(double x)
{
    if (!std::isfinite(x))
    {
        return x - x;
    }
    if (std::fabs(x) < 0x1p-27)
    {
        return x;
    }
    const Reduced r = Reduce(x);
    const Pair s = SinParts(r.y);
    const Pair c = CosParts(r.y);
    // An odd quadrant turns tan into -cot.
    return (r.quadrant & 1) ? Divide(Negate(c), s) : Divide(s, c);
}

double Asin(double x)
{
    const double ax = std::fabs(x);
    if (!(ax <= 1.0))
    {
        return (x - x) / (x - x);
    }
    if (ax < 0x1p-26)
    {
        return x;
    }
    if (ax <= 0.5)
    {
        const double z = x * x;
        return x + x * z * Polynomial(kAsin, z);
    }
    // asin(x) = pi/2 - 2 asin(sqrt((1 - x) / 2)); 1 - x and the halving are exact.
    const double t = (1.0 - ax) * 0.5;
    const Pair s = SqrtParts(t);
    const Pair a = TwoSum(kPio2Hi, -2.0 * s.hi);
    return std::copysign(a.hi + (a.lo + (kPio2Lo - 2.0 * AsinTailOfRoot(s, t))), x);
}

double Acos(double x)
{
    const double ax = std::fabs(x);
    if (!(ax <= 1.0))
    {
        return (x - x) / (x - x);
    }
    if (ax <= 0.5)
    {
        const double z = x * x;
        const Pair a = TwoSum(kPio2Hi, -x);
        return a.hi + (a.lo + (kPio2Lo - x * z * Polynomial(kAsin, z)));
    }
    const double t = (1.0 - ax) * 0.5;
    const Pair s = SqrtParts(t);
    const double tail = AsinTailOfRoot(s, t);
    if (x > 0)
    {
        return 2.0 * s.hi + 2.0 * tail;
    }
    const Pair a = TwoSum(kPiHi, -2.0 * s.hi);
    return a.hi + (a.lo + (kPiLo - 2.0 * tail));
}

double Atan(double x)
{
    if (std::isnan(x))
    {
        return x + x;
    }
    if (std::fabs(x) < 0x1p-27)
    {
        return x;
    }
    if (std::isinf(x))
    {
        return std::copysign(kPio2Hi, x);
    }
    return std::copysign(Sum(AtanPositive(std::fabs(x), 0.0)), x);
}

double Atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
    {
        return x + y;
    }
    const bool left = std::signbit(x);
    if (y == 0.0)
    {
        return left ? std::copysign(kPiHi, y) : y;
    }
    if (x == 0.0)
    {
        return std::copysign(kPio2Hi, y);
    }
    if (std::isinf(x))
    {
        if (std::isinf(y))
        {
            return std::copysign(left ? 3.0 * 0x1.921fb54442d18p-1 : 0x1.921fb54442d18p-1, y);
        }
        return std::copysign(left ? kPiHi : 0.0, y);
    }
    if (std::isinf(y))
    {
        return std::copysign(kPio2Hi, y);
    }
    double ay = std::fabs(y);
    double ax = std::fabs(x);
    Pair angle;
    if (ay > ax * 0x1p60)
    {
        angle = {kPio2Hi, kPio2Lo};
    }
    else if (ay < ax * 0x1p-60)
    {
        if (!left)
        {
            return y / x;
        }
        angle = {ay / ax, 0.0};
    }
    else
    {
        // Scaled into a range where the exact product below neither overflows nor loses bits to underflow.
        const double scale =
            (ax > 0x1p500 || ay > 0x1p500) ? 0x1p-600 : ((ax < 0x1p-500 && ay < 0x1p-500) ? 0x1p600 : 1.0);
        ay *= scale;
        ax *= scale;
        const double q = ay / ax;
        const Pair p = TwoProduct(q, ax);
        angle = AtanPositive(q, ((ay - p.hi) - p.lo) / ax);
    }
    if (!left)
    {
        return std::copysign(Sum(angle), y);
    }
    const Pair a = TwoSum(kPiHi, -angle.hi);
    return std::copysign(a.hi + (a.lo + (kPiLo - angle.lo)), y);
}

//--- Float: evaluated in double, rounded once

float Sin(float x)
{
    return static_cast<float>(Sin(static_cast<double>(x)));
}

float Cos(float x)
{
    return static_cast<float>(Cos(static_cast<double>(x)));
}

float Tan(float x)
{
    return static_cast<float>(Tan(static_cast<double>(x)));
}

float Asin(float x)
{
    return static_cast<float>(Asin(static_cast<double>(x)));
}

float Acos(float x)
{
    return static_cast<float>(Acos(static_cast<double>(x)));
}

float Atan(float x)
{
    return static_cast<float>(Atan(static_cast<double>(x)));
}

float Atan2(float y, float x)
{
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}

void SinCos(float x, float& sine, float& cosine)
{
    double s;
    double c;
    SinCos(static_cast<double>(x), s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

} // namespace Wistmoor::Platform::Trig
