/*
 * Turns script text into `ScriptCommand` records, all of them or none. `Parse` cuts the text at
 * line breaks; `ParseLine` splits a line, expands its variables, looks the first argument up in
 * `kCommands` and lets `ParseArguments` fill the record, which passes `wait` and `expect` on to
 * `ParseCondition`. Two lists of equal length travel together: the expanded arguments give the
 * values, the written ones give `source`. Helpers report failure by their return value and leave
 * the message in `error`; an empty `error` is how `Parse` tells a blank line from a bad one.
 */
#include "platform/driver/ScriptParser.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "platform/driver/ScriptLexer.h"

namespace Platform {

namespace {

using Tokens = std::span<const ScriptToken>;

// `arguments` is the exact number that follows the name. `ParseCondition` indexes its tokens on
// the strength of it, so an entry with too small a number would let a case read past the end.
struct ConditionSpec {
    std::string_view name;
    ConditionKind kind;
    int arguments;
};

// A new kind needs an entry here and a case in the switch of `ParseCondition`.
constexpr std::array<ConditionSpec, 17> kConditions{{
    {"active", ConditionKind::Active, 1},
    {"inactive", ConditionKind::Inactive, 1},
    {"interactable", ConditionKind::Interactable, 1},
    {"not-interactable", ConditionKind::NotInteractable, 1},
    {"text", ConditionKind::Text, 2},
    {"contains", ConditionKind::Contains, 2},
    {"value", ConditionKind::Value, 2},
    {"near", ConditionKind::Near, 3},
    {"count", ConditionKind::Count, 2},
    {"scene", ConditionKind::Scene, 1},
    {"log", ConditionKind::Log, 1},
    {"no-log", ConditionKind::NoLog, 1},
    {"pref", ConditionKind::Pref, 2},
    {"no-pref", ConditionKind::NoPref, 1},
    {"credential", ConditionKind::Credential, 2},
    {"no-credential", ConditionKind::NoCredential, 1},
    {"mail", ConditionKind::Mail, 2},
}};

// The result is false in every case, so a caller can set the message and leave with one `return
// Fail(...)`.
bool Fail(std::string* error, std::string message) {
    *error = std::move(message);
    return false;
}

// Writes tokens back in a form the lexer splits the same way: one blank between them, quotes
// restored, `"` and `\` inside quotes escaped. A bare `text` and a quoted `say "hi"` give `text
// "say \"hi\""`. Runs of blanks in the script are not kept.
std::string Join(Tokens tokens) {
    std::string out;
    for (const auto& token : tokens) {
        if (!out.empty())
            out += ' ';
        if (!token.quoted) {
            out += token.text;
            continue;
        }
        out += '"';
        for (char c : token.text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Takes a bare whole number of 0 or more. The end pointer must reach the end of the text, so `12`
// is read while `12x`, `1.5` and `-1` fail. On failure `out` keeps its value.
bool ParseInteger(const ScriptToken& token, std::int64_t& out) {
    const std::string& text = token.text;
    if (token.quoted || text.empty())
        return false;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || value < 0)
        return false;
    out = value;
    return true;
}

// Takes a bare finite number of 0 or more; the tolerance of `near` is read with it too. The
// leading `-` is refused by its character because `-0` becomes negative zero, which the comparison
// `value < 0.0` lets through. `inf` and `nan` are accepted by `strtod` and stopped by `isfinite`.
bool ParseSeconds(const ScriptToken& token, double& out) {
    const std::string& text = token.text;
    if (token.quoted || text.empty() || text.front() == '-')
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0)
        return false;
    out = value;
    return true;
}

// Any finite number but 0, either sign.
bool ParseSteps(const ScriptToken& token, double& out) {
    const std::string& text = token.text;
    if (token.quoted || text.empty())
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value == 0.0)
        return false;
    out = value;
    return true;
}

// Quoting makes no difference to a target: only the text of the token is parsed.
bool ParseTarget(const ScriptToken& token, std::optional<TargetPath>& out, std::string* error) {
    out = TargetPath::Parse(token.text, error);
    return out.has_value();
}

// Both bounds are inclusive. `usage` completes the message, as in `tap: expected a target`.
// Callers run this before they index `arguments`.
bool ExpectCount(std::string_view command, Tokens arguments, std::size_t low, std::size_t high,
                 std::string_view usage, std::string* error) {
    if (arguments.size() >= low && arguments.size() <= high)
        return true;
    return Fail(error, std::string(command) + ": expected " + std::string(usage));
}

// Reads a condition from the front of `tokens`; `used` tells how many it took.
// `written` holds the same arguments before their variables were expanded.
bool ParseCondition(Tokens tokens, Tokens written, ScriptCondition& condition, std::size_t& used,
                    std::string* error) {
    if (tokens.empty())
        return Fail(error, "missing condition");
    // Only a bare word names a condition; a quoted `"active"` is reported as unknown.
    const ConditionSpec* spec = nullptr;
    for (const auto& candidate : kConditions)
        if (!tokens[0].quoted && tokens[0].text == candidate.name)
            spec = &candidate;
    if (!spec)
        return Fail(error, "unknown condition '" + tokens[0].text + "'");
    const std::size_t count = static_cast<std::size_t>(spec->arguments);
    // Fewer tokens than needed is an error, but more are left for the caller. In `wait near a 5
    // 0.1 20` the condition uses four tokens, `near` to `0.1`, and `20` remains as the timeout.
    if (tokens.size() < count + 1)
        return Fail(error, std::string(spec->name) + ": expected " + std::to_string(count) +
                               (count == 1 ? " argument" : " arguments"));
    used = count + 1;
    condition.kind = spec->kind;
    // `used` counts expanded tokens but may cut `written` as well, since expansion yields exactly
    // one token for each written one. The messages of `wait` and `expect` thus quote `${NAME}` and
    // not its value.
    condition.source = Join(written.subspan(0, used));
    const ScriptToken& first = tokens[1];
    switch (spec->kind) {
    case ConditionKind::Active:
    case ConditionKind::Inactive:
    case ConditionKind::Interactable:
    case ConditionKind::NotInteractable:
        return ParseTarget(first, condition.target, error);
    case ConditionKind::Text:
        condition.text = tokens[2].text;
        return ParseTarget(first, condition.target, error);
    case ConditionKind::Contains:
        condition.text = tokens[2].text;
        // An empty text is part of every text, so such a condition would say nothing about the
        // field.
        if (condition.text.empty())
            return Fail(error, "contains: the text to look for is empty");
        return ParseTarget(first, condition.target, error);
    case ConditionKind::Value:
        // The value is read before the target, so with both of them bad the message is about the
        // value.
        condition.value = ScriptValue::FromToken(tokens[2], error);
        return condition.value && ParseTarget(first, condition.target, error);
    case ConditionKind::Near: {
        condition.value = ScriptValue::FromToken(tokens[2], error);
        if (!condition.value)
            return false;
        // `near` compares by difference, so the value has to be numeric; checking here stops a
        // script with a text in this place before it starts.
        if (!condition.value->IsNumeric())
            return Fail(error, "near: '" + tokens[2].text +
                                   "' is not a number or a list of numbers (null for any)");
        if (!ParseSeconds(tokens[3], condition.tolerance))
            return Fail(error,
                        "near: '" + tokens[3].text + "' is not a tolerance (a number, 0 or more)");
        return ParseTarget(first, condition.target, error);
    }
    case ConditionKind::Count:
        if (!ParseInteger(tokens[2], condition.count))
            return Fail(error, "count: '" + tokens[2].text + "' is not a whole number");
        return ParseTarget(first, condition.target, error);
    case ConditionKind::Scene:
    case ConditionKind::Log:
    case ConditionKind::NoLog:
    case ConditionKind::NoPref:
    case ConditionKind::NoCredential:
        // Taken as it is, quoted or not; whether such a scene or key exists only shows when the
        // condition is checked.
        condition.text = first.text;
        return true;
    case ConditionKind::Mail:
        condition.folder = first.text;
        condition.text = tokens[2].text;
        return true;
    case ConditionKind::Pref:
    case ConditionKind::Credential:
        condition.text = first.text;
        condition.value = ScriptValue::FromToken(tokens[2], error);
        return condition.value.has_value();
    }
    return Fail(error, "unknown condition");
}

// Shared by `wait` and `type-mail-code`, whose name opens the message. When the argument is absent
// this is not called, and `timeoutSeconds` keeps its default of 10.
bool ParseTimeout(std::string_view command, const ScriptToken& token, double& out,
                  std::string* error) {
    if (ParseSeconds(token, out))
        return true;
    return Fail(error,
                std::string(command) + ": timeout '" + token.text + "' is not a number of seconds");
}

// Fills the members that belong to `command.kind`, which the caller has set. `arguments` and
// `written` both start after the command name; `written` is needed only for the source of a
// condition. A false return leaves the command half filled, and `ParseLine` then drops it.
bool ParseArguments(ScriptCommand& command, std::string_view name, Tokens arguments, Tokens written,
                    std::string* error) {
    switch (command.kind) {
    case CommandKind::Frames:
        if (!ExpectCount(name, arguments, 1, 1, "a frame count", error))
            return false;
        if (!ParseInteger(arguments[0], command.frames))
            return Fail(error, "frames: '" + arguments[0].text + "' is not a whole number");
        return true;
    case CommandKind::Seconds:
        if (!ExpectCount(name, arguments, 1, 1, "a number of seconds", error))
            return false;
        if (!ParseSeconds(arguments[0], command.seconds))
            return Fail(error, "seconds: '" + arguments[0].text + "' is not a number of seconds");
        return true;
    case CommandKind::Tap:
        return ExpectCount(name, arguments, 1, 1, "a target", error) &&
               ParseTarget(arguments[0], command.target, error);
    case CommandKind::Type:
        // The text is required but may be empty: `type field ""` erases what the field holds and
        // types nothing.
        if (!ExpectCount(name, arguments, 2, 2, "a target and a text", error))
            return false;
        command.text = arguments[1].text;
        return ParseTarget(arguments[0], command.target, error);
    case CommandKind::TypeMailCode:
        if (!ExpectCount(name, arguments, 2, 3, "a target, a mail folder and an optional timeout",
                         error))
            return false;
        command.text = arguments[1].text;
        if (command.text.empty())
            return Fail(error, "type-mail-code: the mail folder is empty");
        if (arguments.size() == 3 &&
            !ParseTimeout(name, arguments[2], command.timeoutSeconds, error))
            return false;
        return ParseTarget(arguments[0], command.target, error);
    case CommandKind::Key:
        if (!ExpectCount(name, arguments, 1, 1, "a key name", error))
            return false;
        command.text = arguments[0].text;
        return true;
    case CommandKind::Post:
        if (!ExpectCount(name, arguments, 1, 2, "a message name and an optional payload", error))
            return false;
        command.text = arguments[0].text;
        if (arguments.size() == 2) {
            // A payload is a text or a bool; a bare number is a text as well.
            const ScriptToken& payload = arguments[1];
            // Only the bare words become a bool, so `post X true` sends a bool and `post X "true"`
            // a text. `ScriptRunner::Post` relies on a payload being one of these two.
            if (!payload.quoted && (payload.text == "true" || payload.text == "false"))
                command.payload = ScriptValue::FromJson(payload.text == "true");
            else
                command.payload = ScriptValue::Text(payload.text);
        }
        return true;
    case CommandKind::Wait:
    case CommandKind::Expect: {
        ScriptCondition condition;
        std::size_t used = 0;
        if (!ParseCondition(arguments, written, condition, used, error))
            return false;
        command.condition = std::move(condition);
        // What the condition did not use. `expect` looks once and takes nothing more; `wait` takes
        // one further argument, its timeout.
        const Tokens rest = arguments.subspan(used);
        if (command.kind == CommandKind::Expect) {
            if (!rest.empty())
                return Fail(error, "expect: unexpected argument '" + rest[0].text + "'");
            return true;
        }
        if (rest.size() > 1)
            return Fail(error, "wait: unexpected argument '" + rest[1].text + "'");
        return rest.empty() || ParseTimeout(name, rest[0], command.timeoutSeconds, error);
    }
    case CommandKind::Dump:
        if (!ExpectCount(name, arguments, 0, 1, "at most one target", error))
            return false;
        return arguments.empty() || ParseTarget(arguments[0], command.target, error);
    case CommandKind::Screenshot:
        if (!ExpectCount(name, arguments, 1, 1, "a file name", error))
            return false;
        command.text = arguments[0].text;
        return true;
    case CommandKind::Wheel:
        if (!ExpectCount(name, arguments, 2, 3,
                         "a target, a number of notches and an optional frame count", error))
            return false;
        if (!ParseSteps(arguments[1], command.wheelSteps))
            return Fail(error, "wheel: '" + arguments[1].text + "' is not a number of notches");
        // The turn happens in one frame unless a count is given. The count must be at least 1
        // because the runner divides the notches by it.
        command.frames = 1;
        if (arguments.size() == 3 &&
            (!ParseInteger(arguments[2], command.frames) || command.frames < 1))
            return Fail(error, "wheel: '" + arguments[2].text + "' is not a frame count from 1");
        return ParseTarget(arguments[0], command.target, error);
    }
    return Fail(error, "unknown command");
}

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
};

// The first word of a line is matched against these names exactly, case included. A new command
// needs an entry here, a case in `ParseArguments` and one in `ScriptRunner::RunCommand`.
constexpr std::array<CommandSpec, 12> kCommands{{
    {"frames", CommandKind::Frames},
    {"seconds", CommandKind::Seconds},
    {"tap", CommandKind::Tap},
    {"type", CommandKind::Type},
    {"type-mail-code", CommandKind::TypeMailCode},
    {"key", CommandKind::Key},
    {"post", CommandKind::Post},
    {"wait", CommandKind::Wait},
    {"expect", CommandKind::Expect},
    {"dump", CommandKind::Dump},
    {"screenshot", CommandKind::Screenshot},
    {"wheel", CommandKind::Wheel},
}};

// The arguments with their variables expanded; quoting stays as written.
std::optional<std::vector<ScriptToken>>
Expand(Tokens written, const ScriptVariables::Lookup& variables, std::string* error) {
    // Expansion comes after splitting and works token by token, so a value with blanks, quotes or
    // `#` in it stays part of one argument: with `X` set to `a b`, `type field ${X}` still has two
    // arguments after the command name.
    std::vector<ScriptToken> expanded;
    expanded.reserve(written.size());
    for (const auto& token : written) {
        auto text = ScriptVariables::Expand(token.text, variables, error);
        if (!text)
            return std::nullopt;
        expanded.push_back({std::move(*text), token.quoted});
    }
    return expanded;
}

} // namespace

std::optional<ScriptCommand> ScriptParser::ParseLine(std::string_view line, int lineNumber,
                                                     std::string* error,
                                                     const ScriptVariables::Lookup& variables) {
    // Cleared first because the caller reads an empty `error` together with an empty result as a
    // line with nothing to run.
    error->clear();
    ScriptLexer::Result split = ScriptLexer::Split(line);
    if (split.error) {
        *error = *split.error;
        return std::nullopt;
    }
    if (split.tokens.empty())
        return std::nullopt;
    const Tokens written(split.tokens);
    // An empty `variables` function tests as false, which selects the process environment.
    auto expanded = Expand(written, variables ? variables : ScriptVariables::Environment(), error);
    if (!expanded)
        return std::nullopt;
    const Tokens tokens(*expanded);
    const CommandSpec* spec = nullptr;
    for (const auto& candidate : kCommands)
        if (!tokens[0].quoted && tokens[0].text == candidate.name)
            spec = &candidate;
    if (!spec) {
        *error = "unknown command '" + tokens[0].text + "'";
        return std::nullopt;
    }
    ScriptCommand command;
    command.kind = spec->kind;
    command.line = lineNumber;
    // Built from the written tokens, so the echo of a line shows `${NAME}` in place of the value.
    command.source = Join(written);
    if (!ParseArguments(command, spec->name, tokens.subspan(1), written.subspan(1), error))
        return std::nullopt;
    return command;
}

// Stops at the first line that cannot be read and returns its number with no commands, so a caller
// cannot run the part before it. Blank and comment lines count towards the line number but add no
// command. A `\r` before the line break needs no care here, as the lexer treats it as a blank.
ScriptParser::Result ScriptParser::Parse(std::string_view script,
                                         const ScriptVariables::Lookup& variables) {
    Result result;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < script.size()) {
        ++lineNumber;
        std::size_t end = script.find('\n', start);
        if (end == std::string_view::npos)
            end = script.size();
        std::string error;
        auto command = ParseLine(script.substr(start, end - start), lineNumber, &error, variables);
        if (!error.empty()) {
            result.commands.clear();
            result.error = Error{lineNumber, std::move(error)};
            return result;
        }
        if (command)
            result.commands.push_back(std::move(*command));
        // Steps over the line break. On a last line without one, `end` is the size of the script,
        // so `start` passes it and the loop ends.
        start = end + 1;
    }
    return result;
}

} // namespace Platform
