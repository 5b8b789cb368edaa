/*
 * Delivers mail by writing each message as an .eml file into a folder; nothing here talks to a
 * mail server. Send builds the whole message in memory, writes it under a hidden temporary name
 * and then renames it, so a reader that looks for .eml files finds complete ones. File names come
 * from the clock and a shared counter, which keeps them roughly in order of time.
 */
#include "core/Outbox.h"

#include "core/PrivateFile.h"
#include "core/Secrets.h"

#include <cstdio>
#include <ctime>
#include <sstream>

namespace Brindle::Server {

namespace {

// gmtime_r fills the caller's own structure, so threads sending at once do not share gmtime's
// static one.
std::tm UtcTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

// strftime returns 0 when the text does not fit, which gives an empty string here instead of
// reading an undefined buffer.
std::string Format(const char* format, const std::tm& tm) {
    char buffer[64];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

std::string RfcDate(std::int64_t seconds) {
    // Day and month names are fixed English words in RFC 5322, whatever the locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_mon counts from 0 and so indexes the table directly, while tm_year counts from 1900.
    // Second 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
    const std::tm tm = UtcTime(seconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buffer;
}

} // namespace

Outbox::Outbox(std::filesystem::path dir, std::string from, const Clock& clock)
    : m_Dir(std::move(dir)), m_From(std::move(from)), m_Clock(clock) {}

std::string Outbox::NextFileStem() {
    // Read once, so that date, time and milliseconds belong to the same instant. With 1500 and
    // sequence number 7 the stem is "19700101T000001.500Z-000007".
    const std::int64_t millis = m_Clock.NowMillis();
    char stem[96];
    // The sequence number separates mails of the same millisecond and wraps to 0 after 999999.
    std::snprintf(stem, sizeof stem, "%sT%s.%03dZ-%06u",
                  Format("%Y%m%d", UtcTime(millis / 1000)).c_str(),
                  Format("%H%M%S", UtcTime(millis / 1000)).c_str(), static_cast<int>(millis % 1000),
                  m_Sequence.fetch_add(1) % 1000000u);
    return stem;
}

bool Outbox::Send(const std::string& to, const std::string& subject,
                  const std::vector<std::string>& bodyLines) {
    std::error_code ec;
    // The error is not examined here: without the folder, creating the temporary file below fails
    // and Send answers false.
    std::filesystem::create_directories(m_Dir, ec);
    const std::string stem = NextFileStem();
    const std::filesystem::path final = m_Dir / (stem + ".eml");
    // Lies in the same folder as the final name, so the rename stays within one file system and
    // does not need a copy.
    const std::filesystem::path temporary = m_Dir / ("." + stem + ".tmp");
    std::ostringstream out;
    const char* crlf = "\r\n";
    out << "From: " << m_From << crlf << "To: <" << to << ">" << crlf << "Subject: " << subject
        << crlf << "Date: " << RfcDate(m_Clock.NowSeconds()) << crlf << "Message-ID: <"
        << Secrets::RandomHex(12) << "@brindle.invalid>" << crlf << "MIME-Version: 1.0" << crlf
        << "Content-Type: text/plain; charset=utf-8" << crlf << "Content-Transfer-Encoding: 8bit"
        << crlf << crlf;
    // An empty list gives a mail with headers and an empty body.
    for (const std::string& line : bodyLines) {
        out << line << crlf;
    }
    // Mails carry codes and user names: owner-only from their creation on.
    if (!PrivateFile::Create(temporary, out.str())) {
        return false;
    }
    std::filesystem::rename(temporary, final, ec);
    if (ec) {
        // Reuses `ec`, but the outcome of the removal does not matter: the mail was not delivered
        // either way.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace Brindle::Server
