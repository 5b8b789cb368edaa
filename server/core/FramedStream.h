#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Brindle::Server {

// Where a connection comes from and arrives, as numeric addresses.
struct ConnectionEnds {
    std::string remoteIp;
    int remotePort{0};
    std::string localIp;
    int localPort{0};
};

// One whole request, already read off its connection, as the HTTP library's
// stream: reads give the request's bytes and then its end, writes gather the
// answer for the connection to send once the library is done. Nothing here
// waits, so the library's parser, router and writer run without blocking.
class FramedStream : public httplib::Stream {
public:
    // `dropped` bytes of a discarded body follow `request` (as zeros), so
    // that the library can skip a body it refuses. With `continueSent`, the
    // client already has its "100 Continue" and the library's own is left out.
    FramedStream(std::string_view request, std::uint64_t dropped, const ConnectionEnds& ends,
                 socket_t sock, std::string& answer, bool continueSent);

    // True when the answer's head tells the client that the connection ends.
    bool AnswerCloses() const;

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_Socket; }

private:
    std::string_view m_Request;
    std::uint64_t m_Dropped;
    const ConnectionEnds& m_Ends;
    socket_t m_Socket;
    std::string& m_Answer;
    std::size_t m_AnswerStart;
    bool m_SkipContinue;
};

} // namespace Brindle::Server
