// Feeds arbitrary bytes to the JSON record reader over a record shaped like a save record.
#include "platform/core/log.h"
#include "platform/math/math.h"
#include "platform/services/json_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// The element type of Record::items, so that the reader also meets objects nested in an array.
struct Inner
{
    float amount = 0;
    std::string label;

    template <class V>
    void VisitFields(V& v)
    {
        v("amount", amount);
        v("label", label);
    }
};

struct Record
{
    Wistmoor::Platform::Vector3 position;
    Wistmoor::Platform::Quaternion rotation;
    bool behaviorInactive = false;
    int state = 0;
    std::vector<Inner> items;

    // One field list names each key beside its member; a field left out here is not exercised by
    // the fuzzer.
    template <class V>
    void VisitFields(V& v)
    {
        v("position", position);
        v("rotation", rotation);
        v("behaviorInactive", behaviorInactive);
        v("state", state);
        v("items", items);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Wistmoor::Platform;
    // A static initializer runs once per process, so logging is silenced before the first input is
    // parsed and not again.
    static bool quiet = []
    {
        Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    Record record;
    // The explicit length keeps zero bytes inside the text instead of ending it there.
    std::string text(reinterpret_cast<const char*>(data), size);
    RecordResult result = JsonRecord::FromJson(text, record, "fuzz");
    if (result.ok)
    {
        // What was read must write and read back.
        Record again;
        std::string written = JsonRecord::ToJson(record);
        // Only the success of the second read is checked; the values of the two records are not
        // compared. Input that fails the first read is a normal outcome and ends quietly.
        if (!JsonRecord::FromJson(written, again, "rewrite").ok)
        {
            __builtin_trap();
        }
    }
    return 0;
}
