/*
 * Table-driven checks of the text handling around web-service calls, with no request sent. They
 * cover how the settings build URLs, how login data become query parameters, which addresses may
 * receive credentials, and what is left of an error text after redaction. A row pairs an input
 * with its exact result, and a loop compares the two.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/webservices/LoginData.h"
#include "shell/webservices/WebServiceAddress.h"
#include "shell/webservices/WebServicesSettings.h"
#include "shell/webservices/_TemplateProject_WebServicesManager.h"

namespace {

using Vantor::Framework::_TemplateProject_WebServicesManager;
using Vantor::Framework::WebServices::WebServiceAddress;
using Vantor::Framework::WebServices::WebServicesSettings;
using Vantor::Login::LoginData;

TEST(WebServicesSettingsUrls, FollowTheServiceFormats) {
    const WebServicesSettings settings("https://ws.example.org", "key-7");
    struct Case {
        std::string made;
        std::string expected;
    };
    // Parameters are passed on as given, so callers must have encoded them already; the session id
    // is escaped while the URL is built.
    const std::vector<Case> cases = {
        {settings.Url(), "https://ws.example.org/key-7/"},
        {settings.GetUrlWithParams("login", "a=1&b=2"),
         "https://ws.example.org/key-7/login?a=1&b=2"},
        {settings.GetUrlWithParams("login", ""), "https://ws.example.org/key-7/login?"},
        // Parameters none: no "?"; empty parameters: a "?" with nothing after.
        {settings.GetSessionUrl("items", "s1", std::nullopt),
         "https://ws.example.org/key-7/items/s1"},
        {settings.GetSessionUrl("items", "s1", ""), "https://ws.example.org/key-7/items/s1?"},
        {settings.GetSessionUrl("items", "s1", "page=2"),
         "https://ws.example.org/key-7/items/s1?page=2"},
        // The session id comes from the server: one path segment, whatever it holds.
        {settings.GetSessionUrl("items", "a/b?c=d#e f", "page=2"),
         "https://ws.example.org/key-7/items/a%2Fb%3Fc%3Dd%23e%20f?page=2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

TEST(WebServicesLogin, SendsTheUserNameWithItsOrganisationAndEncodesBothValues) {
    struct Case {
        LoginData data;
        std::string username;
        std::string parameters;
    };
    // The organisation is added after an "@", which is left out when there is none. Escaping works
    // byte by byte: "ü" is C3 BC and becomes %C3%BC, while "~-_." stays as it is. A space becomes
    // %20 and a literal plus %2B, so the two stay distinct.
    const std::vector<Case> cases = {
        {{"", "maria", "pw"}, "maria", "username=maria&password=pw"},
        {{"acme", "maria", "pw"}, "maria@acme", "username=maria%40acme&password=pw"},
        {{"", "a b+c", "p&ss=w rd/?#%"},
         "a b+c",
         "username=a%20b%2Bc&password=p%26ss%3Dw%20rd%2F%3F%23%25"},
        // UTF-8 bytes, each escaped.
        {{"", "Μαρία", "ü~-_."},
         "Μαρία",
         "username=%CE%9C%CE%B1%CF%81%CE%AF%CE%B1&password=%C3%BC~-_."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.Username(), c.username);
        EXPECT_EQ(_TemplateProject_WebServicesManager::LoginParameters(c.data), c.parameters);
    }
    LoginData renamed("acme", "maria", "pw");
    // Replaces the name alone; the organisation is joined on when the name is read, so "acme"
    // remains.
    renamed.SetUsername("nikos");
    EXPECT_EQ(renamed.Username(), "nikos@acme");
}

TEST(WebServiceAddress, SendsCredentialsOnlyOverHttpsOrToThisDevice) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://ws.example.org/k/login?password=x", true},
        {"HTTPS://ws.example.org", true},
        {"http://127.0.0.1:8080/k/login", true},
        {"http://127.4.5.6/k", true},
        {"http://localhost/k", true},
        {"http://LocalHost:99/k", true},
        {"http://[::1]:8080/k", true},
        {"http://ws.example.org/k/login?password=x", false},
        {"http://10.0.0.2/k", false},
        {"http://127.0.0.1.example.org/k", false},
        // The host is what follows the user info.
        {"http://127.0.0.1@ws.example.org/k", false},
        {"http://127.0.0.256/k", false},
        {"http://1270.0.0.1/k", false},
        {"http://[::2]/k", false},
        {"http:///k", false},
        {"ftp://127.0.0.1/k", false},
        {"ws.example.org/k/login", false},
        {"", false},
    };
    // Refusal returns a reason when the URL is turned down and nothing when it is allowed, hence
    // the negation.
    for (const auto& c : cases)
        EXPECT_EQ(!WebServiceAddress::Refusal(c.url).has_value(), c.allowed) << c.url;
    EXPECT_EQ(WebServiceAddress::Refusal("").value_or(""), "no web-service address is configured");
}

TEST(WebServiceAddress, RedactionLeavesNoPathOrQueryOfTheRequest) {
    const std::string url = "http://127.0.0.1:5000/key-7/items/sess42?password=hunter2";
    struct Case {
        std::string text;
        std::string expected;
    };
    // A URL inside the text is cut down to scheme, host and port, which also drops user info such
    // as "user:pw@". Pieces of the request's own path or query that stand alone become "[hidden]".
    // Host and port may stay, so the first row comes back unchanged.
    const std::vector<Case> cases = {
        {"Failed to connect to 127.0.0.1 port 5000 after 0 ms: Couldn't connect to server",
         "Failed to connect to 127.0.0.1 port 5000 after 0 ms: Couldn't connect to server"},
        {"HTTP 302 redirect to https://user:pw@other.example/p/q?token=1 refused",
         "HTTP 302 redirect to https://other.example refused"},
        {"bad URL " + url, "bad URL http://127.0.0.1:5000"},
        {"no such session: /key-7/items/sess42", "no such session: [hidden]"},
        {"echo password=hunter2", "echo [hidden]"},
        {"down", "down"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebServiceAddress::Redacted(c.text, url), c.expected) << c.text;
}

} // namespace
