#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Wistmoor::Platform
{

/// Who owns a native allocation and for how long; recorded for the undisposed report, the memory behaves the same.
enum class Allocator
{
    Temp,
    TempJob,
    Persistent,
};

/// "Temp", "TempJob" or "Persistent".
const char* AllocatorName(Allocator allocator);

/// The process-wide record of native arrays and lists that were created and not yet disposed.
class NativeAllocations
{
public:
    /// Logs one Error per allocation that was never disposed and returns how many there were.
    static int ReportUndisposed();

    /// The number of allocations created and not yet disposed.
    static int LiveCount();

    /// Forgets every record without touching any memory; tests start from a clean slate with it.
    static void Reset();
};

namespace NativeDetail
{

/// The readable name of an element type: "float", "Vector3" (our own namespaces are dropped).
std::string TypeName(const std::type_info& type);

/// Records a new allocation and returns its id; `length` < 0 means a list, whose length changes.
int Register(const char* container, const std::type_info& element, int length, Allocator allocator);

/// Drops an allocation's record; an id already dropped (or forgotten by Reset) is ignored.
void Unregister(int id);

/// Logs the error for an index outside a container, or for a container that is not created.
void ReportBadIndex(const char* container, const std::type_info& element, int index, int length, bool created);

/// Logs the error for another misuse of a container ("... is not created").
void ReportMisuse(const char* container, const std::type_info& element, const std::string& what);

/// The element handed out in place of one outside the container, so that a stray write lands nowhere.
template <class T>
T& Dummy()
{
    // One per thread: jobs that go out of bounds at the same time must not race on it.
    thread_local T dummy{};
    dummy = T{};
    return dummy;
}

} // namespace NativeDetail

/// A fixed-length, zero-filled buffer with handle semantics: copies (as job structs make) share one buffer.
/// Indices are checked in every build: one outside the array logs an Error and reads or writes a throwaway element.
/// The handle's constness does not reach the elements, so a job's by-value capture can still write into it.
template <class T>
class NativeArray
{
public:
    /// Not created: Length() is 0 and every index is refused.
    NativeArray() = default;

    /// Allocates `length` value-initialised (zero) elements; a negative length logs an Error and leaves it not created.
    NativeArray(int length, Allocator allocator)
    {
        if (length < 0)
        {
            NativeDetail::ReportMisuse("NativeArray", typeid(T),
                                       "cannot have the negative length " + std::to_string(length));
            return;
        }
        auto block = std::make_shared<Block>();
        block->items.reset(new (std::nothrow) T[static_cast<std::size_t>(length)]());
        if (block->items == nullptr && length > 0)
        {
            NativeDetail::ReportMisuse("NativeArray", typeid(T),
                                       "of length " + std::to_string(length) + " could not be allocated");
            return;
        }
        block->length = length;
        block->allocationId = NativeDetail::Register("NativeArray", typeid(T), length, allocator);
        _block = std::move(block);
    }

    bool IsCreated() const { return _block != nullptr && !_block->disposed.load(std::memory_order_acquire); }

    /// The number of elements; 0 when not created or disposed.
    int Length() const { return IsCreated() ? _block->length : 0; }

    T& operator[](int index) const
    {
        if (!IsCreated() || index < 0 || index >= _block->length)
        {
            NativeDetail::ReportBadIndex("NativeArray", typeid(T), index, Length(), IsCreated());
            return NativeDetail::Dummy<T>();
        }
        return _block->items[static_cast<std::size_t>(index)];
    }

    /// The first element, or null when not created.
    T* data() const { return IsCreated() ? _block->items.get() : nullptr; }

    /// Copies every element of `source`, whose length must equal Length(); otherwise logs an Error and copies nothing.
    void CopyFrom(const std::vector<T>& source) const
    {
        if (!IsCreated() || static_cast<std::size_t>(_block->length) != source.size())
        {
            NativeDetail::ReportMisuse("NativeArray", typeid(T),
                                       "of length " + std::to_string(Length()) + " cannot copy from a vector of " +
                                           std::to_string(source.size()) + " elements; the lengths must match");
            return;
        }
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            _block->items[i] = source[i];
        }
    }

    /// The elements as a vector (empty when not created).
    std::vector<T> ToVector() const
    {
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(Length()));
        for (int i = 0; i < Length(); ++i)
        {
            result.push_back(_block->items[static_cast<std::size_t>(i)]);
        }
        return result;
    }

    /// Frees the buffer for every copy and drops the allocation's record; calling it again, on any copy, does nothing.
    void Dispose() const
    {
        if (_block != nullptr && !_block->disposed.exchange(true, std::memory_order_acq_rel))
        {
            NativeDetail::Unregister(_block->allocationId);
            _block->items.reset();
        }
    }

private:
    struct Block
    {
        std::unique_ptr<T[]> items;
        int length = 0;
        int allocationId = 0;
        std::atomic<bool> disposed{false};
    };

    std::shared_ptr<Block> _block;
};

/// A growable list with the same handle semantics and checks as NativeArray; one writer at a time.
template <class T>
class NativeList
{
public:
    /// Not created: Add is refused and Length() is 0.
    NativeList() = default;

    explicit NativeList(Allocator allocator)
        : NativeList(0, allocator)
    {
    }

    /// An empty list with room for `initialCapacity` elements before it grows.
    NativeList(int initialCapacity, Allocator allocator)
    {
        _block = std::make_shared<Block>();
        if (initialCapacity > 0)
        {
            _block->items.reserve(static_cast<std::size_t>(initialCapacity));
        }
        _block->allocationId = NativeDetail::Register("NativeList", typeid(T), -1, allocator);
    }

    bool IsCreated() const { return _block != nullptr && !_block->disposed.load(std::memory_order_acquire); }

    int Length() const { return IsCreated() ? static_cast<int>(_block->items.size()) : 0; }

    /// Appends one element; on a list that is not created it logs an Error and does nothing.
    void Add(T value) const
    {
        if (!IsCreated())
        {
            NativeDetail::ReportMisuse("NativeList", typeid(T), "is not created or was disposed; Add() is ignored");
            return;
        }
        _block->items.push_back(Slot{std::move(value)});
    }

    /// Removes every element and keeps the capacity.
    void Clear() const
    {
        if (IsCreated())
        {
            _block->items.clear();
        }
    }

    T& operator[](int index) const
    {
        if (!IsCreated() || index < 0 || index >= Length())
        {
            NativeDetail::ReportBadIndex("NativeList", typeid(T), index, Length(), IsCreated());
            return NativeDetail::Dummy<T>();
        }
        return _block->items[static_cast<std::size_t>(index)].value;
    }

    /// Removes the element at `index` by moving the last one into its place (the order is not kept).
    void RemoveAtSwapBack(int index) const
    {
        if (!IsCreated() || index < 0 || index >= Length())
        {
            NativeDetail::ReportBadIndex("NativeList", typeid(T), index, Length(), IsCreated());
            return;
        }
        auto& items = _block->items;
        if (static_cast<std::size_t>(index) + 1 != items.size())
        {
            items[static_cast<std::size_t>(index)] = std::move(items.back());
        }
        items.pop_back();
    }

    /// Frees the storage for every copy and drops the allocation's record; calling it again does nothing.
    void Dispose() const
    {
        if (_block != nullptr && !_block->disposed.exchange(true, std::memory_order_acq_rel))
        {
            NativeDetail::Unregister(_block->allocationId);
            std::vector<Slot>().swap(_block->items);
        }
    }

private:
    // Wrapping the element keeps std::vector<bool>'s packed specialisation out, so operator[] can return a bool&.
    struct Slot
    {
        T value;
    };

    struct Block
    {
        std::vector<Slot> items;
        int allocationId = 0;
        std::atomic<bool> disposed{false};
    };

    std::shared_ptr<Block> _block;
};

} // namespace Wistmoor::Platform
