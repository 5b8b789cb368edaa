/*
 * Checks the server's TLS mode from both sides: a good certificate and a broken one. The first
 * test writes a self-signed certificate, starts a back end with it and goes through registration,
 * sign-in and a product list with a verifying HTTPS client, then tries plain HTTP on the same
 * port. The second expects the back end's constructor to throw. Both use one directory per process
 * and remove it at their end.
 */
#include "server/TestBackEnd.h"
#include "support/TestCertificate.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace ServerTests {
namespace {

using TestSupport::WriteSelfSignedCertificate;

// The process id keeps test processes that run in parallel apart. Tests within one process get the
// same path, and creating it again when it exists is harmless.
std::filesystem::path CertificateDir() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brindle-server-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(TlsTest, ServesHttpsWithVerifiedCertificateAndHttpsMediaUrls) {
    const auto certDir = CertificateDir();
    ASSERT_TRUE(WriteSelfSignedCertificate(certDir / "cert.pem", certDir / "key.pem"));
    TestBackEnd backEnd([&](Brindle::Server::ServerConfig& c) {
        c.tlsCert = (certDir / "cert.pem").string();
        c.tlsKey = (certDir / "key.pem").string();
    });
    // Put straight into the store, so that the product list has one entry whose image URL can be
    // checked.
    Brindle::Server::Store::Product product;
    product.id = 1;
    product.marker = "markers/one.jpg";
    backEnd.store->UpsertProduct(product);

    httplib::SSLClient https("127.0.0.1", backEnd.port);
    // A self-signed certificate is its own issuer, so the client must be given that very file as
    // its CA for verification to succeed.
    https.set_ca_cert_path((certDir / "cert.pem").c_str());
    https.enable_server_certificate_verification(true);
    https.set_connection_timeout(5, 0);
    // Serves both registration and, with grant_type put in front, the sign-in. The body is built
    // by hand, so the @ is written as %40 and the secret is encoded explicitly.
    const auto form = "username=reader&password=Secret1&email=reader%40example.org&client_id=" +
                      backEnd.client.id + "&client_secret=" +
                      httplib::detail::encode_query_param(backEnd.client.secret);
    ASSERT_TRUE(HasStatus(
        https.Post("/api/v2/account/register", form, "application/x-www-form-urlencoded"), 200));
    // Confirms the account in the store directly, which spares this test the mailed code.
    backEnd.store->SetConfirmed(backEnd.store->FindAccountByUsername("reader")->id);
    const auto token = https.Post("/oauth/v2/token", "grant_type=password&" + form,
                                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(HasStatus(token, 200));
    const auto access = TestBackEnd::ParseJson(token).value("access_token", "");
    const auto list = https.Get("//api/v2/products/en-GB", {{"Authorization", "Bearer " + access}});
    ASSERT_TRUE(HasStatus(list, 200));
    auto products = TestBackEnd::ParseJson(list);
    // The relative marker must come back as an absolute URL with the https scheme and the port the
    // system chose, not the configured 0.
    EXPECT_EQ(products[0].value("image", ""),
              "https://127.0.0.1:" + std::to_string(backEnd.port) + "/media/markers/one.jpg");

    // Plain HTTP on the TLS port gets no answer.
    EXPECT_FALSE(backEnd.Get("//api/v2/products/en-GB", access));
    std::filesystem::remove_all(certDir);
}

TEST(TlsTest, UnreadableCertificateStopsTheStart) {
    const auto certDir = CertificateDir();
    // The file opens like a PEM certificate but has no valid base64 and no end line, and
    // missing.pem is never created. Start then reports failure, which the TestBackEnd constructor
    // turns into the runtime_error expected below.
    std::FILE* garbage = std::fopen((certDir / "garbage.pem").c_str(), "wb");
    ASSERT_NE(garbage, nullptr);
    std::fputs("-----BEGIN CERTIFICATE-----\nnot base64\n", garbage);
    std::fclose(garbage);
    EXPECT_THROW(TestBackEnd([&](Brindle::Server::ServerConfig& c) {
                     c.tlsCert = (certDir / "garbage.pem").string();
                     c.tlsKey = (certDir / "missing.pem").string();
                 }),
                 std::runtime_error);
    std::filesystem::remove_all(certDir);
}

} // namespace
} // namespace ServerTests
