// A back end that fails in a chosen way, for the end-to-end scripts:
//   brindle_e2e_stand_in KIND PORT_FILE
// writes the port it serves on (127.0.0.1) into PORT_FILE once ready, then
// serves until SIGTERM or SIGINT. KIND:
//   closed            a port that nothing listens on (written, then the program exits)
//   garbage           every call answers 200 with a body that is no JSON
//   lists-garbage     the sign-in succeeds; the lists answer garbage
//   pictures-garbage  sign-in and lists succeed; every picture is garbage
//   lists-fail-later  as pictures-garbage for the sign-in's own lists (the
//                     first of each kind and language); every later list
//                     answers 503, as a back end that went down meanwhile
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;

constexpr const char* kGarbage = "<html><body>Gateway says hello {\"access_token\": [</body>";

// A loopback port that was free a moment ago and that nothing listens on now.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool WritePort(const std::filesystem::path& file, int port) {
    const std::filesystem::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    return !ec;
}

// The app writes most paths after its host with a second slash; both forms answer.
void Route(TestHttpServer& server, const std::string& path, const ScriptedResponse& response) {
    server.Route(path, response);
    server.Route("/" + path, response);
}

ScriptedResponse Json(const std::string& body) {
    return ScriptedResponse::Text(body, 200, "application/json; charset=utf-8");
}

void RouteToken(TestHttpServer& server) {
    Route(server, "/oauth/v2/token",
          Json(R"({"access_token": "stand-in-access", "token_type": "bearer",)"
               R"( "expires_in": 3600, "refresh_token": "stand-in-refresh", "scope": "api"})"));
}

void RouteLists(TestHttpServer& server, const std::string& lists, const std::string& shops) {
    for (const char* culture : {"en-GB", "el-GR"}) {
        Route(server, std::string("/api/v2/products/") + culture, Json(lists));
        Route(server, std::string("/api/v2/shops/") + culture, Json(shops));
    }
}

struct Lists {
    std::string products;
    std::string shops;
};

// One shop and two products that carry it, whose pictures are all garbage
// (routed here): the sign-in counts a picture that fails as arrived.
Lists GarbagePictureLists(TestHttpServer& server) {
    const std::string media = server.Url("/media/");
    Lists lists;
    lists.shops = R"([{"shopId": 1, "name": "Stand-in shop", "description": "",)"
                  R"( "address": "", "workingHours": "", "url": ")" +
                  media +
                  R"(shop-1.jpg", "longtitude": "23.7", "latitude": "37.9",)"
                  R"( "beaconId": "C4:7C:8D:6A:12:01", "googleMapUrl": "",)"
                  R"( "phone": "+302105550101", "category": ""}])";
    lists.products = "[";
    for (int id : {1, 2}) {
        const std::string n = std::to_string(id);
        lists.products += (id > 1 ? ", " : "") + std::string(R"({"productId": )") + n +
                          R"(, "name": "Stand-in product )" + n +
                          R"(", "discount": 0, "image": ")" + media + "marker-" + n +
                          R"(.jpg", "cover": ")" + media + "cover-" + n +
                          R"(.jpg", "info": "", "storeIds": [1], "MarkerWidth": 10})";
        Route(server, "/media/marker-" + n + ".jpg",
              ScriptedResponse::Text(kGarbage, 200, "image/jpeg"));
        Route(server, "/media/cover-" + n + ".jpg",
              ScriptedResponse::Text(kGarbage, 200, "image/jpeg"));
    }
    lists.products += "]";
    Route(server, "/media/shop-1.jpg", ScriptedResponse::Text(kGarbage, 200, "image/jpeg"));
    return lists;
}

// The lists answer well once each (per language and path form), then with
// `later` for good.
void ListsOnceThen(TestHttpServer& server, const Lists& once, const ScriptedResponse& later) {
    for (const char* culture : {"en-GB", "el-GR"})
        for (const char* slash : {"", "/"}) {
            const std::string products = slash + std::string("/api/v2/products/") + culture;
            const std::string shops = slash + std::string("/api/v2/shops/") + culture;
            server.Enqueue(products, Json(once.products));
            server.Enqueue(shops, Json(once.shops));
            server.Route(products, later);
            server.Route(shops, later);
        }
}

bool Configure(TestHttpServer& server, const std::string& kind) {
    const ScriptedResponse garbage = Json(kGarbage);
    if (kind == "garbage") {
        Route(server, "/oauth/v2/token", garbage);
        RouteLists(server, kGarbage, kGarbage);
        return true;
    }
    if (kind == "lists-garbage") {
        RouteToken(server);
        RouteLists(server, kGarbage, kGarbage);
        return true;
    }
    if (kind == "pictures-garbage") {
        RouteToken(server);
        const Lists lists = GarbagePictureLists(server);
        RouteLists(server, lists.products, lists.shops);
        return true;
    }
    if (kind == "lists-fail-later") {
        RouteToken(server);
        ScriptedResponse down = ScriptedResponse::Text(
            R"({"Code": 503, "Message": "The catalogue is being updated.", "Tag": "unavailable"})",
            503, "application/json; charset=utf-8");
        down.reason = "Service Unavailable";
        ListsOnceThen(server, GarbagePictureLists(server), down);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brindle_e2e_stand_in "
                     "closed|garbage|lists-garbage|pictures-garbage|lists-fail-later PORT_FILE\n";
        return 2;
    }
    const std::string kind = argv[1];
    const std::filesystem::path portFile = argv[2];
    if (kind == "closed") {
        const int port = ClosedPort();
        return port > 0 && WritePort(portFile, port) ? 0 : 1;
    }
    // Blocked before the server's threads start, so that they inherit it and
    // main alone takes the stop signal.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    TestHttpServer server;
    if (!Configure(server, kind)) {
        std::cerr << "brindle_e2e_stand_in: unknown kind " << kind << "\n";
        return 2;
    }
    if (!WritePort(portFile, server.Port())) {
        std::cerr << "brindle_e2e_stand_in: cannot write " << portFile << "\n";
        return 1;
    }
    int received = 0;
    sigwait(&stop, &received);
    return 0;
}
