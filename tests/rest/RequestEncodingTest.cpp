/*
 * Checks how requests are put together, without sending any. WebRequestBuilder collects address,
 * verb, headers and body through chained calls and turns them into a request in Build, whose
 * fields the tests read. MultipartBody is compared byte by byte with an expected body made from
 * its own boundary. The last test covers which requests may follow redirects.
 */
#include <string>

#include <gtest/gtest.h>

#include "rest/ContentTypes.h"
#include "rest/MultipartBody.h"
#include "rest/WebRequestBuilder.h"

using namespace Vantor::Rest;

TEST(WebRequestBuilder, PostFormKeepsFirstPositionAndLastValue) {
    WebRequestBuilder builder;
    builder.Url("http://h/x").Verb(Verbs::POST).ContentType(ContentTypes::FORM);
    // Setting `a` again replaces its value but keeps its place before `b`. In the encoded body the
    // ampersand in the value becomes %26, so it cannot be read as a separator, and the space
    // becomes a plus.
    builder.FormData("a", "1").FormData("b", "two words").FormData("a", "3&4");
    builder.Header("X-One", "1").Header("X-Two", "2").Header("X-One", "9");
    auto request = builder.Build();
    ASSERT_TRUE(request);
    EXPECT_EQ(builder.webRequest, request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(std::string(request->body.begin(), request->body.end()), "a=3%264&b=two+words");
    const auto& headers = request->headers.Entries();
    // Three entries for four settings: the content type comes first, and the second X-One
    // overwrote the first one where it stood.
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].first, "Content-Type");
    EXPECT_EQ(headers[1], (std::pair<std::string, std::string>{"X-One", "9"}));
    EXPECT_EQ(headers[2].first, "X-Two");
}

TEST(WebRequestBuilder, VerbsBodiesAndReceivers) {
    WebRequestBuilder get;
    EXPECT_EQ(get.verb, "GET");
    // Form data on a GET is dropped without an error and does not end up in the body.
    auto plain = get.Url("http://h/y").FormData("ignored", "1").Build();
    EXPECT_EQ(plain->method, "GET");
    EXPECT_TRUE(plain->body.empty());

    WebRequestBuilder other;
    EXPECT_EQ(other.Verb(Verbs::DELETE).verb, "DELETE");
    EXPECT_EQ(other.Build()->method, "GET"); // only GET and POST are sent

    WebRequestBuilder raw;
    // Raw data takes precedence over form fields. Of two Data calls the first one's bytes are
    // sent, while the content type is the one named in the second.
    raw.Verb("POST")
        .FormData("f", "1")
        .Data(std::string_view("first"))
        .Data(std::string_view("second"), ContentTypes::JSON);
    auto withBody = raw.Build();
    EXPECT_EQ(std::string(withBody->body.begin(), withBody->body.end()), "first");
    EXPECT_EQ(withBody->contentType, ContentTypes::JSON);

    WebRequestBuilder bytes;
    // Without a content type given, the overload chooses it: bytes are sent as binary and a string
    // as text.
    bytes.Data(std::vector<std::uint8_t>{1, 2});
    ASSERT_TRUE(bytes.uploadHandler);
    EXPECT_EQ(bytes.uploadHandler->contentType, ContentTypes::BINARY);
    WebRequestBuilder text;
    text.Data(std::string_view("t"));
    EXPECT_EQ(text.uploadHandler->contentType, ContentTypes::TEXT);

    WebRequestBuilder disposed;
    disposed.Build();
    // Dispose must let go of the request that Build had stored in the builder.
    disposed.Dispose();
    EXPECT_FALSE(disposed.webRequest);
}

TEST(MultipartBody, OnePartWithASafeFileName) {
    // A zero byte, a line break and 0xff are included because the content must pass through
    // unchanged; treating it as text would cut or alter it.
    const std::vector<std::uint8_t> content{'J', 'P', 0, '\r', '\n', 0xff};
    struct Case {
        const char* filename;
        const char* header;
    };
    // Only the last part of a path is kept, and an empty name gets a default. Quotes and line
    // breaks are percent-encoded, since a raw one would end the quoted name or the header line
    // early.
    const Case cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"", "file.dat"},
        {"/sdcard/DCIM/pic 1.png", "pic 1.png"},
        {"a\"b.jpg", "a%22b.jpg"},
        {"evil\r\nX-Injected: 1\r\n\r\nx.jpg", "evil%0D%0AX-Injected: 1%0D%0A%0D%0Ax.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        auto body = MultipartBody::Make(content, c.filename);
        const std::string prefix = "multipart/form-data; boundary=";
        ASSERT_EQ(body.contentType.rfind(prefix, 0), 0u);
        // The boundary is read back from the content type, so the test does not depend on how it
        // is chosen, only on header and body using the same one.
        const std::string boundary = body.contentType.substr(prefix.size());
        const std::string head = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; filename=\"" + c.header +
                                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        const std::string tail = "\r\n--" + boundary + "--\r\n";
        const std::string text(body.bytes.begin(), body.bytes.end());
        // Checked first and fatally: with the total size right, the substr calls below split the
        // body exactly into head, content and tail.
        ASSERT_EQ(text.size(), head.size() + content.size() + tail.size());
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(text.substr(head.size(), content.size()),
                  std::string(content.begin(), content.end()));
        EXPECT_EQ(text.substr(head.size() + content.size()), tail);
    }
}

// Following needs three things at once: a GET, a call to FollowRedirects and no Authorization
// header. Each refused row lacks at least one of them, and even the allowed one is limited to the
// same scheme or an upgrade.
TEST(WebRequestBuilder, OnlyADownloadThatAsksAndCarriesNothingMayFollowRedirects) {
    using Platform::HttpRedirects;
    struct Case {
        const char* what;
        Verbs verb;
        bool asks;
        bool bearer;
        HttpRedirects expected;
    };
    const Case cases[] = {
        {"a back-end GET without a bearer", Verbs::GET, false, false, HttpRedirects::Refused},
        {"a back-end GET with a bearer", Verbs::GET, false, true, HttpRedirects::Refused},
        {"a download", Verbs::GET, true, false, HttpRedirects::SameSchemeOrUpgrade},
        {"a download that carries a bearer", Verbs::GET, true, true, HttpRedirects::Refused},
        {"a form post that asks", Verbs::POST, true, false, HttpRedirects::Refused},
    };
    for (const auto& c : cases) {
        WebRequestBuilder builder;
        builder.Url("http://h/x").Verb(c.verb);
        // The form field gives the POST a body, which a followed redirect could carry to another
        // address.
        if (c.verb == Verbs::POST)
            builder.FormData("password", "secret");
        if (c.bearer)
            builder.Header("Authorization", "Bearer t");
        if (c.asks)
            builder.FollowRedirects();
        EXPECT_EQ(builder.Build()->redirects, c.expected) << c.what;
    }
}
