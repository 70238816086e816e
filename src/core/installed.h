#pragma once

#include <map>
#include <mutex>

// What a library installs for a key at start-up (a format's reader, a
// form's writer) and any thread may look up: one per key, the last wins.
template <typename Key, typename Value>
class Installed {
public:
    void set(Key key, Value value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[key] = value;
    }
    // The value installed for key, or a default one (null).
    Value get(Key key) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = values_.find(key);
        return it == values_.end() ? Value() : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<Key, Value> values_;
};
