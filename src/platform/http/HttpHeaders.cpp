/*
 * Keeps header fields in a plain vector and searches it linearly through Find, which Set, Append
 * and Get share.
 */
#include "platform/http/HttpHeaders.h"

#include <algorithm>

namespace Platform {

namespace {
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool HttpHeaders::NameEquals(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

const HttpHeaders::Entry* HttpHeaders::Find(std::string_view name) const {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                           [&](const Entry& e) { return NameEquals(e.first, name); });
    return it == m_Entries.end() ? nullptr : &*it;
}

HttpHeaders::Entry* HttpHeaders::Find(std::string_view name) {
    // as_const selects the const overload; without it this function would call itself forever.
    return const_cast<Entry*>(std::as_const(*this).Find(name));
}

void HttpHeaders::Set(std::string_view name, std::string_view value) {
    if (Entry* entry = Find(name)) {
        // Only the value changes; the name keeps the spelling it was first stored with.
        entry->second = value;
        return;
    }
    m_Entries.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::Append(std::string_view name, std::string_view value) {
    if (Entry* entry = Find(name)) {
        // "a" followed by "b" under one name becomes "a, b".
        entry->second.append(", ").append(value);
        return;
    }
    m_Entries.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::Remove(std::string_view name) {
    std::erase_if(m_Entries, [&](const Entry& e) { return NameEquals(e.first, name); });
}

// Returns a copy, so it outlives later changes; a field with an empty value still differs from
// nullopt.
std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    if (const Entry* entry = Find(name))
        return entry->second;
    return std::nullopt;
}

} // namespace Platform
