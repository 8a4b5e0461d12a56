/*
 * Folds strings, floats, vectors and quaternions byte by byte into one running 64-bit hash, so
 * that a test can compare a long result with a single constant. The overloads all end in AddByte,
 * and the order of calls matters. No lengths or separators are folded in: "ab" then "c" hashes
 * like "abc".
 */
#include "support/pinned_hash.h"

#include <cstdio>
#include <cstring>

namespace Wistmoor::Testing
{

void Fnv1a64::AddByte(std::uint8_t byte)
{
    _hash = (_hash ^ byte) * 1099511628211ull;
}

void Fnv1a64::Add(std::string_view bytes)
{
    for (char c : bytes)
    {
        AddByte(static_cast<std::uint8_t>(c));
    }
}

void Fnv1a64::Add(float f)
{
    // The bits, not the value: 0 and -0 differ, and so does any change in the last place.
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
    {
        // 1.0f has the bits 0x3f800000 and folds in 00, 00, 80, 3f.
        AddByte(static_cast<std::uint8_t>(bits >> shift));
    }
}

void Fnv1a64::Add(const Platform::Vector3& v)
{
    for (float f : {v.x, v.y, v.z})
    {
        Add(f);
    }
}

void Fnv1a64::Add(const Platform::Quaternion& q)
{
    for (float f : {q.x, q.y, q.z, q.w})
    {
        Add(f);
    }
}

std::string HexHash(std::uint64_t hash)
{
    // Two characters for "0x", sixteen digits and the terminator.
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash));
    return text;
}

::testing::AssertionResult MatchesPinnedHash(std::uint64_t hash, std::uint64_t pinned, std::string_view what,
                                             std::string_view constant)
{
    if (hash == pinned)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << " changed (its hash is " << HexHash(hash) << ", pinned "
                                         << HexHash(pinned) << "): if the change to the simulation is intended, set "
                                         << constant << " to " << HexHash(hash) << " and say why in the commit message";
}

} // namespace Wistmoor::Testing
