/*
 * Cuts one script line into arguments in a single pass from left to right, keeping no state
 * between calls. The outer loop skips blanks and ends at a comment; the inner one gathers bare and
 * quoted pieces up to the next unquoted blank. A quote left open drops the tokens read so far, so
 * a result holds either tokens or an error.
 */
#include "platform/driver/ScriptLexer.h"

namespace Platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

ScriptLexer::Result ScriptLexer::Split(std::string_view line) {
    Result result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        ScriptToken token;
        // An argument runs to the next blank outside quotes; quoted and bare
        // pieces that touch form one argument, as in a shell.
        while (i < line.size() && !IsBlank(line[i])) {
            if (line[i] != '"') {
                token.text += line[i++];
                continue;
            }
            // Set even for `""`, so an empty text still becomes an argument; `a"b c"` counts as
            // quoted as a whole.
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                token.text += c;
            }
            if (!closed) {
                result.error = "unterminated quoted argument";
                result.tokens.clear();
                return result;
            }
        }
        result.tokens.push_back(std::move(token));
    }
    return result;
}

} // namespace Platform
