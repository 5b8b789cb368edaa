#pragma once

// The one way a fallible operation of the engine or the app reports failure:
// a value, or a text saying what went wrong. The text is for logs and error
// callbacks, so it never carries a secret.
//
//     Engine::ErrorOr<Settings> Read(const std::string& path);
//     auto settings = Read(path);
//     if (!settings) { log.Error(settings.Error()); return; }
//     Use(settings.Value());

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace Engine {

struct Error {
    std::string text;

    explicit Error(std::string message) : text(std::move(message)) {}
};

template <class T> class [[nodiscard]] ErrorOr {
public:
    ErrorOr(T value) : m_State(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : m_State(std::in_place_index<1>, std::move(error)) {}

    bool IsError() const { return m_State.index() == 1; }
    explicit operator bool() const { return !IsError(); }

    T& Value() {
        assert(!IsError());
        return std::get<0>(m_State);
    }
    const T& Value() const {
        assert(!IsError());
        return std::get<0>(m_State);
    }
    T ReleaseValue() { return std::move(Value()); }
    const std::string& ErrorText() const {
        assert(IsError());
        return std::get<1>(m_State).text;
    }

private:
    std::variant<T, Error> m_State;
};

template <> class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : m_Error(std::move(error.text)), m_Failed(true) {}

    bool IsError() const { return m_Failed; }
    explicit operator bool() const { return !m_Failed; }
    const std::string& ErrorText() const { return m_Error; }

private:
    std::string m_Error;
    bool m_Failed{false};
};

} // namespace Engine
