#pragma once

#include <memory>
#include <string>

#include "platform/driver/ScriptCommand.h"
#include "platform/driver/TargetResolver.h"

namespace Engine {
class CaptureLogSink;
class Runtime;
} // namespace Engine

namespace Platform {

// Checks one `wait`/`expect` condition against the running app, between
// frames. The outcome says what was found, for the failure message; stored
// credentials and secret fields are described, never shown.
class ConditionChecker {
public:
    struct Outcome {
        enum class Status { Held, NotHeld, Error };
        Status status{Status::NotHeld};
        std::string found; // NotHeld: what was there; Error: why it cannot be checked
    };

    ConditionChecker(Engine::Runtime& runtime, std::shared_ptr<Engine::CaptureLogSink> log)
        : m_Runtime(runtime), m_Resolver(runtime), m_Log(std::move(log)) {}

    Outcome Check(const ScriptCondition& condition) const;

    // The text of a text widget or input field (or of a text field) the
    // target stands for; none with `why` set when it has none.
    std::optional<std::string> TextOf(const ResolvedTarget& target, std::string* why,
                                      bool* secret = nullptr) const;
    // Whether the selectable the target stands for accepts input, its canvas
    // groups included; none with `why` set when it is no selectable.
    std::optional<bool> InteractableOf(const ResolvedTarget& target, std::string* why) const;

private:
    Outcome Active(const ScriptCondition& condition, bool wantActive) const;
    Outcome Interactable(const ScriptCondition& condition, bool want) const;
    // The whole text equals the condition's, or (`part`) holds it somewhere.
    Outcome Text(const ScriptCondition& condition, bool part) const;
    Outcome Value(const ScriptCondition& condition) const;
    Outcome Near(const ScriptCondition& condition) const;
    Outcome Count(const ScriptCondition& condition) const;
    Outcome Log(const ScriptCondition& condition, bool wantLine) const;
    Outcome Pref(const ScriptCondition& condition) const;
    Outcome NoPref(const ScriptCondition& condition) const;
    Outcome Credential(const ScriptCondition& condition) const;
    Outcome NoCredential(const ScriptCondition& condition) const;
    Outcome Mail(const ScriptCondition& condition) const;

    Engine::Runtime& m_Runtime;
    TargetResolver m_Resolver;
    std::shared_ptr<Engine::CaptureLogSink> m_Log;
};

} // namespace Platform
