#pragma once

#include "core/ServerConfig.h"

#include <string>
#include <vector>

namespace Brindle::Server {

// The server's command line.
class CommandLine {
public:
    struct Result {
        ServerConfig config;
        bool showHelp{false};
        std::string error; // non-empty: the arguments were refused
    };

    static Result Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};

} // namespace Brindle::Server
