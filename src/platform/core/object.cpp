/*
 * Gives each object a unique id and a shared life token; destruction nulls the token, so remaining
 * `Ref`s read as empty.
 */
#include "platform/core/object.h"

#include <atomic>

namespace Wistmoor::Platform
{

namespace
{
std::atomic<std::uint64_t> nextInstanceId{1};
}

Object::Object()
    : _life(std::make_shared<LifeToken>())
    , _instanceId(nextInstanceId.fetch_add(1))
{
    _life->target = this;
}

Object::~Object()
{
    _life->target = nullptr;
}

} // namespace Wistmoor::Platform
