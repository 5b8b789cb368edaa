#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/ScriptCommand.h"
#include "platform/driver/ScriptVariables.h"

namespace Platform {

// Reads a whole driver script before any of it runs, so a mistake on a late
// line is reported without having driven the app half way.
class ScriptParser {
public:
    struct Error {
        int line{0};
        std::string message;
    };
    struct Result {
        std::vector<ScriptCommand> commands;
        std::optional<Error> error;
    };

    // `variables` gives the values of `${NAME}` references; empty: the
    // process environment.
    static Result Parse(std::string_view script, const ScriptVariables::Lookup& variables = {});
    // One line (already without its line break); nullopt for a blank or
    // comment line, an error message in `error` when it cannot be read.
    static std::optional<ScriptCommand> ParseLine(std::string_view line, int lineNumber,
                                                  std::string* error,
                                                  const ScriptVariables::Lookup& variables = {});
};

} // namespace Platform
