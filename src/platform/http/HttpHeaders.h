#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// An ordered list of HTTP header fields. Names compare regardless of letter
// case, as HTTP requires; the order of first appearance is kept because the
// request builder promises headers go out in the order they were set.
class HttpHeaders {
public:
    using Entry = std::pair<std::string, std::string>;

    // Replaces the value of an existing field (keeping its position) or
    // appends a new one.
    void Set(std::string_view name, std::string_view value);
    // Appends a value; a repeated response field is joined with ", ".
    void Append(std::string_view name, std::string_view value);
    void Remove(std::string_view name);
    void Clear() { m_Entries.clear(); }

    std::optional<std::string> Get(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    bool Empty() const { return m_Entries.empty(); }
    std::size_t Size() const { return m_Entries.size(); }
    const std::vector<Entry>& Entries() const { return m_Entries; }

    static bool NameEquals(std::string_view a, std::string_view b);

private:
    const Entry* Find(std::string_view name) const;
    Entry* Find(std::string_view name);

    std::vector<Entry> m_Entries;
};

} // namespace Platform
