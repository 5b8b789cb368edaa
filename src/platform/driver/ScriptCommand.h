#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/driver/ScriptValue.h"
#include "platform/driver/TargetPath.h"

namespace Platform {

enum class ConditionKind {
    Active,
    Inactive,
    Interactable,
    NotInteractable,
    Text,
    Value,
    Count,
    Scene,
    Log,
    NoLog,
    Pref,
    NoPref,
    Credential,
};

// The condition of a `wait` or `expect` line. Which members are used depends
// on the kind: `target` for the object and field kinds, `text` for the scene
// name, log substring, preference or credential key and expected text,
// `value` for `value`, `pref` and `credential`, `count` for `count`.
struct ScriptCondition {
    ConditionKind kind{ConditionKind::Active};
    std::optional<TargetPath> target;
    std::string text;
    std::optional<ScriptValue> value;
    std::int64_t count{0};
    std::string source; // the condition as written, for messages
};

enum class CommandKind { Frames, Seconds, Tap, Type, Key, Post, Wait, Expect, Dump, Screenshot };

struct ScriptCommand {
    CommandKind kind{CommandKind::Frames};
    int line{0};
    std::string source; // the line as written, without its comment
    std::int64_t frames{0};
    double seconds{0.0};
    std::optional<TargetPath> target;
    std::string text; // typed text, key name, message name, file name
    std::optional<ScriptValue> payload;
    std::optional<ScriptCondition> condition;
    double timeoutSeconds{10.0};
};

} // namespace Platform
