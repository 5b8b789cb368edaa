#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantor::Rest {

// A string map that remembers insertion order: a name set twice keeps its first
// position and its last value. Request headers and form fields go out in this
// order.
class OrderedStringMap {
public:
    using Entry = std::pair<std::string, std::string>;

    void Set(std::string_view name, std::string_view value);
    const std::string* Find(std::string_view name) const;
    bool Empty() const { return m_Entries.empty(); }
    std::size_t Size() const { return m_Entries.size(); }
    const std::vector<Entry>& Entries() const { return m_Entries; }
    auto begin() const { return m_Entries.begin(); }
    auto end() const { return m_Entries.end(); }

private:
    std::vector<Entry> m_Entries;
};

} // namespace Vantor::Rest
