#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace Brindle::Server {

// Values kept under a change mark (see ChangeWatch): they are valid while the
// mark they were made under is current, and all of them go when it moves.
// The total weight is bounded; a value that would pass the bound empties the
// cache first, so that a flood of distinct keys costs rebuilding, not memory.
template <typename T> class MarkedCache {
public:
    using Weigh = std::function<std::size_t(const T&)>;

    MarkedCache(std::size_t maxWeight, Weigh weigh)
        : m_MaxWeight(maxWeight), m_Weigh(std::move(weigh)) {}

    std::optional<T> Find(const std::string& key, std::int64_t mark) const {
        std::shared_lock lock(m_Mutex);
        if (mark != m_Mark) {
            return std::nullopt;
        }
        const auto it = m_Values.find(key);
        return it == m_Values.end() ? std::nullopt : std::optional<T>(it->second);
    }

    // `mark` must have been read before the value was made, so that a value
    // made from data newer than its mark is at worst made again.
    void Put(const std::string& key, std::int64_t mark, T value) {
        const std::size_t weight = m_Weigh(value);
        std::unique_lock lock(m_Mutex);
        if (mark < m_Mark || weight > m_MaxWeight) {
            return;
        }
        if (mark != m_Mark || m_Weight + weight > m_MaxWeight) {
            m_Values.clear();
            m_Weight = 0;
            m_Mark = mark;
        }
        const auto [it, added] = m_Values.try_emplace(key, std::move(value));
        if (added) {
            m_Weight += weight;
        }
    }

    void Erase(const std::string& key) {
        std::unique_lock lock(m_Mutex);
        if (const auto it = m_Values.find(key); it != m_Values.end()) {
            m_Weight -= m_Weigh(it->second);
            m_Values.erase(it);
        }
    }

    std::size_t Size() const {
        std::shared_lock lock(m_Mutex);
        return m_Values.size();
    }

private:
    std::size_t m_MaxWeight;
    Weigh m_Weigh;
    mutable std::shared_mutex m_Mutex;
    std::unordered_map<std::string, T> m_Values;
    std::size_t m_Weight{0};
    std::int64_t m_Mark{-1};
};

} // namespace Brindle::Server
