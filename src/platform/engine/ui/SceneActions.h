/*
 * Maps method names to type-erased calls, so that text from a scene can run a component's member
 * function. Register wraps the member pointer in a lambda that checks the target's type and parses
 * the argument; Call runs the wrappers under a name until one fits the target. A method must be
 * registered before it is called, or the result is NoSuchMethod.
 */
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/engine/Component.h"

namespace Engine {
class Runtime;
}

namespace Engine::UI {

// The component methods that scene files may wire to widget notifications,
// by name: SceneActions::Of(runtime).Register<GameMode>("StartGame",
// &GameMode::StartGame). A method takes nothing or one text, bool, int,
// float or double argument. A runtime service.
class SceneActions {
public:
    // NoSuchMethod covers both an unknown name and a target of another type; on BadArgument the
    // method has not run.
    enum class Result { Called, NoSuchMethod, BadArgument };

    template <class T, class... A> void Register(std::string method, void (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "a scene call passes at most one argument");
        static_assert(std::is_base_of_v<Component, T>);
        m_Methods.emplace(std::move(method),
                          [fn](Component& target, std::string_view argument) -> Result {
                              // The cast also accepts classes derived from T, so a method
                              // registered for a base serves them.
                              auto* typed = dynamic_cast<T*>(&target);
                              if (!typed)
                                  return Result::NoSuchMethod;
                              // Without a parameter the argument text is ignored, whatever it
                              // holds.
                              if constexpr (sizeof...(A) == 0) {
                                  (typed->*fn)();
                                  return Result::Called;
                              } else {
                                  auto value = Parse<std::remove_cvref_t<A>...>(argument);
                                  if (!value)
                                      return Result::BadArgument;
                                  (typed->*fn)(*value);
                                  return Result::Called;
                              }
                          });
    }

    Result Call(Component& target, std::string_view method, std::string_view argument) const;

    // The runtime's actions, installing the service on first use.
    static SceneActions& Of(Runtime& runtime);

private:
    using Invoker = std::function<Result(Component&, std::string_view)>;

    template <class V> static std::optional<V> Parse(std::string_view text) {
        if constexpr (std::is_same_v<V, std::string>) {
            return std::string(text);
        } else if constexpr (std::is_same_v<V, bool>) {
            if (text == "true")
                return true;
            if (text == "false")
                return false;
            return std::nullopt;
        } else {
            V value{};
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be one number in V's range: for int, "12" gives 12, while
            // "12px", " 12" and an empty text fail.
            if (ec != std::errc() || end != text.data() + text.size())
                return std::nullopt;
            return value;
        }
    }

    // A multimap, so several component types can register the same name.
    std::unordered_multimap<std::string, Invoker> m_Methods;
};

} // namespace Engine::UI
