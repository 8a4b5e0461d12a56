#include "platform/services/jobs.h"
#include "platform/services/native_array.h"

#include <benchmark/benchmark.h>

using namespace Wistmoor::Platform;

namespace
{

// The fixed cost of handing one job to the pool and waiting for it: what every small job a frame schedules pays.
void ScheduleAndCompleteAnEmptyJob(benchmark::State& state)
{
    JobSystem& jobs = JobSystem::Instance();
    for (auto _ : state)
    {
        jobs.Schedule([] {}).Complete();
    }
}

BENCHMARK(ScheduleAndCompleteAnEmptyJob);

// A parallel for over 10k items, the size of a feature search over the animation database, at a few batch sizes.
void ParallelForOverTenThousandItems(benchmark::State& state)
{
    constexpr int Length = 10000;
    int batchSize = static_cast<int>(state.range(0));
    NativeArray<float> values(Length, Allocator::Persistent);
    JobSystem& jobs = JobSystem::Instance();
    for (auto _ : state)
    {
        jobs.ScheduleParallel(Length, batchSize, [values](int i) { values[i] = values[i] * 0.5f + 1.0f; }).Complete();
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * Length);
    values.Dispose();
}

BENCHMARK(ParallelForOverTenThousandItems)->Arg(16)->Arg(64)->Arg(256);

} // namespace
