#include "server/TestBackEnd.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace ServerTests {
namespace {

// Writes a self-signed certificate for 127.0.0.1 and its key, made at test time.
bool WriteSelfSignedCertificate(const std::filesystem::path& certFile,
                                const std::filesystem::path& keyFile) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) {
        return false;
    }
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> san(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"),
        X509_EXTENSION_free);
    if (!san || X509_add_ext(cert.get(), san.get(), -1) != 1 ||
        X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        return false;
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> certOut(std::fopen(certFile.c_str(), "wb"),
                                                          std::fclose);
    std::unique_ptr<FILE, decltype(&std::fclose)> keyOut(std::fopen(keyFile.c_str(), "wb"),
                                                         std::fclose);
    return certOut && keyOut && PEM_write_X509(certOut.get(), cert.get()) == 1 &&
           PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
               1;
}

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
    Brindle::Server::Store::Product product;
    product.id = 1;
    product.marker = "markers/one.jpg";
    backEnd.store->UpsertProduct(product);

    httplib::SSLClient https("127.0.0.1", backEnd.port);
    https.set_ca_cert_path((certDir / "cert.pem").c_str());
    https.enable_server_certificate_verification(true);
    https.set_connection_timeout(5, 0);
    const auto form = "username=reader&password=Secret1&email=reader%40example.org&client_id=" +
                      backEnd.client.id + "&client_secret=" +
                      httplib::detail::encode_query_param(backEnd.client.secret);
    ASSERT_TRUE(HasStatus(
        https.Post("/api/v2/account/register", form, "application/x-www-form-urlencoded"), 200));
    backEnd.store->SetConfirmed(backEnd.store->FindAccountByUsername("reader")->id);
    const auto token = https.Post("/oauth/v2/token", "grant_type=password&" + form,
                                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(HasStatus(token, 200));
    const auto access = TestBackEnd::ParseJson(token).value("access_token", "");
    const auto list = https.Get("//api/v2/products/en-GB", {{"Authorization", "Bearer " + access}});
    ASSERT_TRUE(HasStatus(list, 200));
    auto products = TestBackEnd::ParseJson(list);
    EXPECT_EQ(products[0].value("image", ""),
              "https://127.0.0.1:" + std::to_string(backEnd.port) + "/media/markers/one.jpg");

    // Plain HTTP on the TLS port gets no answer.
    EXPECT_FALSE(backEnd.Get("//api/v2/products/en-GB", access));
    std::filesystem::remove_all(certDir);
}

TEST(TlsTest, UnreadableCertificateStopsTheStart) {
    const auto certDir = CertificateDir();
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
