/*
 * Checks the native containers and the tracker that counts their live allocations. The containers
 * answer misuse by logging an error and carrying on, so each test runs with a hook that gathers
 * error messages and then compares those messages, the tracker's counts and the contents. Handles
 * are plain values that share one buffer, so what is done through one shows in its copies. The
 * tracker is reached through static calls and outlives any single test, which is why the fixture
 * resets it on both sides.
 */
#include "platform/core/log.h"
#include "platform/services/jobs.h"
#include "platform/services/native_array.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using namespace Wistmoor::Platform;

namespace
{

// Collects errors from any thread: out-of-range accesses may be logged from a worker.
class ErrorCapture
{
public:
    ErrorCapture()
    {
        // Expected errors stay out of the test output; the hook still receives them with stderr
        // off.
        Log::SetStderrEnabled(false);
        _hook = Log::AddHook(
            [this](const std::string& message, const std::string&, LogType type)
            {
                if (type == LogType::Error)
                {
                    std::lock_guard lock(_mutex);
                    _errors.push_back(message);
                }
            });
    }

    ~ErrorCapture()
    {
        // The hook captured this object's address, so it has to go before the mutex and the vector
        // are destroyed.
        Log::RemoveHook(_hook);
        Log::SetStderrEnabled(true);
    }

    std::vector<std::string> Errors()
    {
        // The copy is made under the lock, so a caller can walk its result while other threads go
        // on logging.
        std::lock_guard lock(_mutex);
        return _errors;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _errors;
    int _hook = 0;
};

// The defaults are non-zero on purpose of the comparison: an element that was only zero-filled
// would read 0 and 0.0 instead of 7 and 2.5.
struct Sample
{
    int count = 7;
    float weight = 2.5f;
};

class NativeArrayTest : public ::testing::Test
{
protected:
    // Allocations that other tests in the same process left behind would otherwise be counted in
    // this one.
    void SetUp() override { NativeAllocations::Reset(); }

    // The parallel test ends with 1000 arrays undisposed, so the tracker has to be emptied for
    // whatever runs next.
    void TearDown() override { NativeAllocations::Reset(); }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so errors logged
    // during either reset are caught too.
    ErrorCapture log;
};

} // namespace

TEST_F(NativeArrayTest, NewArraysAreZeroFilledAndNewStructsTakeTheirDefaults)
{
    NativeArray<int> ints(64, Allocator::Persistent);
    NativeArray<float> floats(64, Allocator::TempJob);
    NativeArray<Sample> samples(3, Allocator::Temp);
    ASSERT_EQ(ints.Length(), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(ints[i], 0);
        EXPECT_EQ(floats[i], 0.0f);
    }
    EXPECT_EQ(samples[2].count, 7);
    EXPECT_EQ(samples[2].weight, 2.5f);
    ints.Dispose();
    floats.Dispose();
    samples.Dispose();
}

TEST_F(NativeArrayTest, CopiesShareOneBufferAndOneDisposeEndsThemAll)
{
    NativeArray<int> original(4, Allocator::Persistent);
    NativeArray<int> copy = original;
    copy[2] = 42;
    EXPECT_EQ(original[2], 42);
    EXPECT_EQ(original.data(), copy.data());
    // Two handles count as one allocation, because copying a handle allocates nothing.
    EXPECT_EQ(NativeAllocations::LiveCount(), 1);

    copy.Dispose();
    // The handle that was not disposed also reports the end, so the created state must live with
    // the shared allocation and not in each handle.
    EXPECT_FALSE(original.IsCreated());
    EXPECT_FALSE(copy.IsCreated());
    EXPECT_EQ(original.Length(), 0);
    EXPECT_EQ(original.data(), nullptr);
    EXPECT_EQ(NativeAllocations::LiveCount(), 0);

    // Disposing again, through either handle, is harmless.
    original.Dispose();
    copy.Dispose();
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(NativeArrayTest, AnIndexOutsideTheArrayLogsAndTouchesNothing)
{
    NativeArray<int> array(4, Allocator::Persistent);
    array.CopyFrom({1, 2, 3, 4});
    NativeArray<int> disposed(4, Allocator::Persistent);
    disposed.Dispose();
    NativeArray<int> neverCreated;

    struct Case
    {
        NativeArray<int> target;
        int index;
        const char* expected;
        const char* name;
    };

    // The array handles in these cases are const, yet elements are written through them below:
    // constness covers the handle and not its contents. The array cases sit on both borders of the
    // valid range 0 to 3.
    const Case cases[] = {
        {array, -1, "NativeArray<int> index -1 is out of range (length 4)", "negative index"},
        {array, 4, "NativeArray<int> index 4 is out of range (length 4)", "one past the end"},
        {array, 1 << 30, "index 1073741824 is out of range", "far past the end"},
        {disposed, 0, "NativeArray<int> is not created or was disposed", "disposed array"},
        {neverCreated, 0, "NativeArray<int> is not created or was disposed", "array never created"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Errors pile up across the cases, so each case looks only at what follows this count: 0
        // for the first, 2 for the second, 4 for the third.
        std::size_t before = log.Errors().size();
        c.target[c.index] = 99;
        // The stray write went to a throwaway element: the next stray read sees zero, not 99.
        EXPECT_EQ(c.target[c.index], 0);
        std::vector<std::string> errors = log.Errors();
        // One error comes from the write and one from the read. A fatal check is needed because
        // the next line indexes the vector at the old size.
        ASSERT_EQ(errors.size(), before + 2);
        EXPECT_NE(errors[before].find(c.expected), std::string::npos) << errors[before];
    }
    // None of the stray writes of 99 landed in the live buffer.
    EXPECT_EQ(array.ToVector(), (std::vector<int>{1, 2, 3, 4}));
    array.Dispose();
}

TEST_F(NativeArrayTest, CopyFromNeedsMatchingLengths)
{
    NativeArray<float> array(3, Allocator::Persistent);
    array.CopyFrom({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(array.ToVector(), (std::vector<float>{1.0f, 2.0f, 3.0f}));

    // Two values for three elements: the whole copy is refused, so not even the first two elements
    // become 9.
    array.CopyFrom({9.0f, 9.0f});
    EXPECT_EQ(array.ToVector(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("the lengths must match"), std::string::npos);
    array.Dispose();
}

TEST_F(NativeArrayTest, UndisposedAllocationsAreReportedByNameEvenAfterTheirHandlesAreGone)
{
    {
        NativeArray<float> forgotten(16, Allocator::Persistent);
        NativeList<int> forgottenList(Allocator::TempJob);
        NativeArray<int> disposed(8, Allocator::TempJob);
        disposed.Dispose();
    }
    // Three allocations were made and one disposed. Leaving the scope ends the handles but frees
    // nothing, so two remain.
    EXPECT_EQ(NativeAllocations::LiveCount(), 2);
    // The report returns how many it found and logs one error for each, here in the order of
    // allocation.
    EXPECT_EQ(NativeAllocations::ReportUndisposed(), 2);
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "NativeArray<float> of length 16 (Persistent) was never disposed; call Dispose() when done with it",
                  "NativeList<int> (TempJob) was never disposed; call Dispose() when done with it"}));

    NativeAllocations::Reset();
    EXPECT_EQ(NativeAllocations::ReportUndisposed(), 0);
}

TEST_F(NativeArrayTest, ListAddsRemovesBySwappingBackAndClears)
{
    // The 2 is room and not length: after four adds the length is 4, so the list has also grown
    // past its starting room.
    NativeList<int> list(2, Allocator::Persistent);
    for (int value : {10, 20, 30, 40})
    {
        list.Add(value);
    }
    ASSERT_EQ(list.Length(), 4);

    // The last element fills the gap, so {10, 20, 30, 40} becomes {40, 20, 30} and the order is
    // not kept.
    list.RemoveAtSwapBack(0);
    EXPECT_EQ(list.Length(), 3);
    EXPECT_EQ(list[0], 40);
    // Index 2 is now the last element itself, so nothing needs to move and {40, 20} is left.
    list.RemoveAtSwapBack(2);
    EXPECT_EQ(list.Length(), 2);
    EXPECT_EQ(list[1], 20);

    // An add through the copy lengthens the original as well, since length is shared along with
    // the elements.
    NativeList<int> copy = list;
    copy.Add(50);
    EXPECT_EQ(list.Length(), 3);

    // Index 3 equals the length, the first invalid value. The removal is refused with one error
    // and the length stays 3.
    list.RemoveAtSwapBack(3);
    EXPECT_EQ(list.Length(), 3);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("NativeList<int> index 3 is out of range (length 3)"), std::string::npos);

    list.Clear();
    EXPECT_EQ(copy.Length(), 0);
    list.Dispose();
    EXPECT_FALSE(copy.IsCreated());
    // Adding to a disposed list logs the second error and does not bring the list back to life.
    copy.Add(1);
    EXPECT_EQ(copy.Length(), 0);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(NativeArrayTest, ListOfBoolHandsOutRealReferences)
{
    NativeList<bool> flags(Allocator::Temp);
    flags.Add(false);
    flags.Add(false);
    // This binds only if the index operator returns a true bool&. A std::vector<bool> would hand
    // out a proxy object and fail to compile here.
    bool& second = flags[1];
    second = true;
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    flags.Dispose();
}

TEST_F(NativeArrayTest, TrackerKeepsCountWhileJobsAllocateAndDisposeAtOnce)
{
    constexpr int Count = 2000;
    JobHandle handle = JobSystem::Instance().ScheduleParallel(Count, 16,
                                                              [](int index)
                                                              {
                                                                  NativeArray<int> scratch(4, Allocator::TempJob);
                                                                  NativeList<float> list(Allocator::TempJob);
                                                                  scratch[3] = index;
                                                                  list.Add(1.0f);
                                                                  list.Dispose();
                                                                  // Even indices dispose their array and odd ones
                                                                  // leave it, so 1000 of the 2000 arrays stay live,
                                                                  // while every list is disposed.
                                                                  if (index % 2 == 0)
                                                                  {
                                                                      scratch.Dispose();
                                                                  }
                                                              });
    // The counts below are exact only once no job can still allocate or dispose.
    handle.Complete();
    EXPECT_EQ(NativeAllocations::LiveCount(), Count / 2);
    EXPECT_EQ(NativeAllocations::ReportUndisposed(), Count / 2);
    EXPECT_EQ(log.Errors().size(), static_cast<std::size_t>(Count / 2));
}
