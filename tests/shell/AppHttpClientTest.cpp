/*
 * Checks how the app's single HTTP client gets its limits and when it comes into being. The first
 * test turns settings into client options without any runtime. The other two ask for the client
 * directly and through the web service queue, and expect it to be made on first use, registered as
 * a service and handed out again afterwards.
 */
#include "shell/AppHttpClient.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/http/HttpClient.h"
#include "shell/AppEngine.h"
#include "shell/AppSettings.h"
#include "shell/webservices/WebServicesManager.h"
#include "support/ShellRig.h"
#include "support/TestHttpServer.h"

namespace {

using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using Vantor::Framework::AppEngine;
using Vantor::Framework::AppHttpClient;
using Vantor::Framework::WebServices::WebRequest;
using Vantor::Framework::WebServices::WebServicesManager;
using Vantor::Settings::AppSettings;

TEST(AppHttpClient, OptionsTakeTheSettingsLimitsAndTheDefaultsWhereTheyGiveNone) {
    const Platform::HttpClientOptions defaults;
    const auto none = AppHttpClient::Options(nullptr);
    EXPECT_EQ(none.connectTimeoutSeconds, defaults.connectTimeoutSeconds);
    EXPECT_EQ(none.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
    EXPECT_EQ(none.maxResponseBytes, defaults.maxResponseBytes);
    EXPECT_EQ(none.caBundlePath, "");

    // Negative values count as not given. The total timeout is not touched here, so the value a
    // new settings object starts with must count as not given too.
    AppSettings unset;
    unset.HttpConnectTimeoutSeconds = -1.0;
    unset.HttpMaxResponseBytes = -5;
    const auto kept = AppHttpClient::Options(&unset);
    EXPECT_EQ(kept.connectTimeoutSeconds, defaults.connectTimeoutSeconds);
    EXPECT_EQ(kept.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
    EXPECT_EQ(kept.maxResponseBytes, defaults.maxResponseBytes);

    AppSettings set;
    set.HttpConnectTimeoutSeconds = 4.5;
    set.HttpTimeoutSeconds = 7.0;
    set.HttpMaxResponseBytes = 1000;
    set.HttpCaBundlePath = "/etc/private-ca.pem";
    const auto taken = AppHttpClient::Options(&set);
    EXPECT_EQ(taken.connectTimeoutSeconds, 4.5);
    EXPECT_EQ(taken.totalTimeoutSeconds, 7.0);
    EXPECT_EQ(taken.maxResponseBytes, 1000u);
    EXPECT_EQ(taken.caBundlePath, "/etc/private-ca.pem");
    // The settings have a say only in the four values above; the redirect limit keeps the client's
    // default.
    EXPECT_EQ(taken.maxRedirects, defaults.maxRedirects);
}

TEST(AppHttpClient, WithoutAnEngineOneClientWithTheDefaultsIsMadeAndKept) {
    TestSupport::ShellRig rig;
    Platform::HttpClient* made = AppHttpClient::Get(rig.runtime);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(rig.runtime.Services().Get<Platform::HttpClient>(), made);
    // The same pointer on the second call shows that the client is looked up, not made anew.
    EXPECT_EQ(AppHttpClient::Get(rig.runtime), made);
    // No engine is no fault here: the client just takes the defaults.
    EXPECT_EQ(rig.log->Count("AppEngine instance is missing."), 0u);
}

// The web-service queue goes through the app's client, made the first time
// with the limits of the engine's settings.
TEST(AppHttpClient, TheWebServiceQueueMakesTheAppsClientWithTheSettingsLimits) {
    TestHttpServer server;
    // The bodies lie on either side of the 1000 byte limit set below: 5000 must be refused and 900
    // let through. The server is declared before the rig, so it is still there while the rig is
    // torn down.
    server.Route("/big", ScriptedResponse::Text(std::string(5000, 'x')));
    server.Route("/small", ScriptedResponse::Text(std::string(900, 'x')));
    TestSupport::ShellRig rig;
    auto asset = std::make_unique<AppSettings>();
    asset->LocalisationDictionaryResourcesPath = "localisation/";
    asset->DefaultLocalisationLanguageCulture = "en-GB";
    asset->HttpMaxResponseBytes = 1000;
    auto* settings =
        dynamic_cast<AppSettings*>(rig.runtime.GetAssets().Add("settings", std::move(asset)));
    rig.Make<AppEngine>("AppEngine", [&](AppEngine& e) { e.appSettings = settings; });
    auto& manager = rig.Make<WebServicesManager>("WebServices");
    manager.StartManager();
    // Starting the queue makes no client yet, so the one found at the end must have come from the
    // requests.
    ASSERT_EQ(rig.runtime.Services().Get<Platform::HttpClient>(), nullptr);

    struct Case {
        const char* path;
        bool ok;
    };
    for (const Case c : {Case{"/big", false}, Case{"/small", true}}) {
        SCOPED_TRACE(c.path);
        bool done = false, ok = false;
        WebRequest request;
        request.url = server.Url(c.path);
        // Success sets both flags and an error only the first one waited for, so a finished
        // request with ok still false is a refused one.
        request.onSuccess = [&](const std::string&) { ok = done = true; };
        request.onError = [&](std::int64_t, const std::string&) { done = true; };
        manager.AddWebRequestToQueue(std::move(request));
        // The callbacks refer to variables of this loop pass, so the request has to be over before
        // the pass ends. The assertion also stops the test if no answer comes.
        ASSERT_TRUE(rig.StepUntil([&] { return done; }));
        EXPECT_EQ(ok, c.ok);
    }
    Platform::HttpClient* registered = rig.runtime.Services().Get<Platform::HttpClient>();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(AppHttpClient::Get(rig.runtime), registered);
}

} // namespace
