#pragma once

#include <httplib.h>

#include <functional>

namespace Brindle::Server {

// The HTTP library's server used for its parser, router, handlers and answer
// writer only: the EventHttpServer owns the sockets and hands it one whole
// request at a time. It never listens itself.
class RoutedHttpServer : public httplib::Server {
public:
    // The library writes streamed answers (media files) only while its
    // listening socket is set; it is told of the transport's, and of its end.
    void SetListener(socket_t listener) { svr_sock_ = listener; }

    // Parses and answers the one request that `stream` reads; false when the
    // library could not answer it. `closeConnection` tells the client that
    // the connection ends; `connectionClosed` says that the client asked so.
    bool Answer(httplib::Stream& stream, bool closeConnection, bool& connectionClosed,
                const std::function<void(httplib::Request&)>& setup) {
        return process_request(stream, closeConnection, connectionClosed, setup);
    }
};

} // namespace Brindle::Server
