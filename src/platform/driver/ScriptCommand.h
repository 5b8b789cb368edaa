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
    Contains,
    Value,
    Near,
    Count,
    Scene,
    Log,
    NoLog,
    Pref,
    NoPref,
    Credential,
    NoCredential,
    Mail,
};

// The condition of a `wait` or `expect` line. Which members are used depends
// on the kind: `target` for the object and field kinds, `text` for the scene
// name, log substring, preference or credential key, expected text or part
// of a text and mail line, `value` for `value`, `pref` and `credential`, `count` for `count`,
// `folder` for `mail`.
struct ScriptCondition {
    ConditionKind kind{ConditionKind::Active};
    std::optional<TargetPath> target;
    std::string text;
    std::string folder;
    std::optional<ScriptValue> value;
    std::int64_t count{0};
    double tolerance{0.0}; // `near`: the largest difference that holds
    std::string source;    // the condition as written, for messages
};

enum class CommandKind {
    Frames,
    Seconds,
    Tap,
    Type,
    TypeMailCode,
    Key,
    Post,
    Wait,
    Expect,
    Dump,
    Screenshot,
    Wheel
};

struct ScriptCommand {
    CommandKind kind{CommandKind::Frames};
    int line{0};
    // The line as written (variables not expanded, so that their values are
    // never echoed), without its comment.
    std::string source;
    std::int64_t frames{0}; // `frames`; `wheel`: the frames the turn is spread over
    double seconds{0.0};
    double wheelSteps{0.0}; // `wheel`: notches, positive towards the user (down the view)
    std::optional<TargetPath> target;
    std::string text; // typed text, key name, message name, file name, mail folder
    std::optional<ScriptValue> payload;
    std::optional<ScriptCondition> condition;
    double timeoutSeconds{10.0}; // `wait` and `type-mail-code`
};

} // namespace Platform
