#pragma once

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace Wistmoor::Testing
{

/// FNV-1a over 64 bits: a hash of bytes that is the same on every machine and in every build, for pinning the
/// results of a run in a test.
class Fnv1a64
{
public:
    /// Folds in `bytes` in order.
    void Add(std::string_view bytes);

    /// Folds in the bits of `f`, lowest byte first, so that the hash does not depend on the machine's byte order.
    void Add(float f);

    void Add(const Platform::Vector3& v);

    void Add(const Platform::Quaternion& q);

    std::uint64_t value() const { return _hash; }

private:
    void AddByte(std::uint8_t byte);

    std::uint64_t _hash = 14695981039346656037ull;
};

/// `hash` as C++ source writes it: "0x" and sixteen lowercase hex digits.
std::string HexHash(std::uint64_t hash);

/// Success when `hash` is `pinned`; else a failure that says `what` changed and how to pin `constant` to `hash`
/// when the change is meant. Use it as `EXPECT_TRUE(MatchesPinnedHash(...))`.
::testing::AssertionResult MatchesPinnedHash(std::uint64_t hash, std::uint64_t pinned, std::string_view what,
                                             std::string_view constant);

} // namespace Wistmoor::Testing
