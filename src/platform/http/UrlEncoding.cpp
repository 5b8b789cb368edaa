/*
 * Escapes text byte by byte, so a multi-byte UTF-8 character becomes several %XX groups. Percent
 * and Form differ in their handling of space, "*" and "~".
 */
#include "platform/http/UrlEncoding.h"

namespace Platform {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

bool IsAlnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    // High four bits first: "/" is 0x2F, giving "2" and then "F".
    out += Hex[c >> 4];
    out += Hex[c & 0x0F];
}

} // namespace

std::string UrlEncoding::Percent(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Where char is signed, a byte above 0x7F would otherwise be negative and index outside
        // Hex.
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += ch;
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string UrlEncoding::Form(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += ch;
        else if (c == ' ')
            out += '+';
        else
            AppendEscaped(out, c);
    }
    return out;
}

void UrlEncoding::AppendFormField(std::string& body, std::string_view name,
                                  std::string_view value) {
    // Adding a=1 and then b=x y builds "a=1&b=x+y".
    if (!body.empty())
        body += '&';
    body += Form(name);
    body += '=';
    body += Form(value);
}

} // namespace Platform
