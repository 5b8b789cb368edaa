#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Escaping of outside values put into URLs and form bodies, for the back-end
// client and the web-service client alike. Text is taken as UTF-8 bytes.
class UrlEncoding {
public:
    UrlEncoding() = delete;

    // Every byte except the unreserved A-Z a-z 0-9 - _ . ~ becomes %XX, spaces
    // included (%20), so "&", "#", "+" and "/" cannot change a URL's shape.
    static std::string Percent(std::string_view value);
    // application/x-www-form-urlencoded: spaces become "+", the other bytes
    // except A-Z a-z 0-9 * - . _ become %XX.
    static std::string Form(std::string_view value);

    // name=value pairs joined with "&", in the order the fields iterate: any
    // range of pairs of strings (an ordered list of fields, a std::map).
    template <class Fields> static std::string FormBody(const Fields& fields) {
        std::string body;
        for (const auto& [name, value] : fields)
            AppendFormField(body, name, value);
        return body;
    }

private:
    // Appends name=value, after an "&" when the body already holds a field.
    static void AppendFormField(std::string& body, std::string_view name, std::string_view value);
};

} // namespace Platform
