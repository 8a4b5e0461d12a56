#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Wistmoor
{

/// A plain multicast list of callbacks added and removed by code; invoking it calls each in the order added.
template <class... Args>
class CallbackList
{
public:
    using Handler = std::function<void(Args...)>;

    /// Adds a handler; the returned id removes it again.
    int Add(Handler handler)
    {
        int id = _nextId++;
        _handlers.emplace_back(id, std::move(handler));
        return id;
    }

    CallbackList& operator+=(Handler handler)
    {
        Add(std::move(handler));
        return *this;
    }

    void Remove(int id)
    {
        std::erase_if(_handlers, [id](const auto& h) { return h.first == id; });
    }

    /// Calls every handler synchronously; handlers added or removed meanwhile take effect next time.
    void Invoke(Args... args) const
    {
        auto handlers = _handlers;
        for (auto& [id, handler] : handlers)
        {
            handler(args...);
        }
    }

    bool empty() const { return _handlers.empty(); }

    std::size_t size() const { return _handlers.size(); }

    void Clear() { _handlers.clear(); }

private:
    std::vector<std::pair<int, Handler>> _handlers;
    int _nextId = 1;
};

} // namespace Wistmoor
