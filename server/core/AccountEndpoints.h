#pragma once

#include "core/AccountCodes.h"
#include "core/ServerContext.h"

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

namespace Brindle::Server {

// Registration, confirmation, reminders, password reset and change, and the
// account summary under /api/v2/account/.
class AccountEndpoints {
public:
    explicit AccountEndpoints(ServerContext& context);
    void Register(httplib::Server& server);

private:
    void RegisterAccount(const httplib::Request& req, httplib::Response& res);
    void Confirm(const httplib::Request& req, httplib::Response& res);
    void RemindUsername(const httplib::Request& req, httplib::Response& res);
    void RequestReset(const httplib::Request& req, httplib::Response& res);
    void NewPassword(const httplib::Request& req, httplib::Response& res);
    void ChangePassword(const httplib::Request& req, httplib::Response& res);
    void Info(const httplib::Request& req, httplib::Response& res);

    bool RequireClient(const httplib::Request& req, httplib::Response& res);
    // False (and a 429 answered) when the address sent too many mail requests.
    bool AllowMail(const httplib::Request& req, httplib::Response& res);
    // The account when the password is right; a refusal answered otherwise.
    std::optional<Store::Account> CheckPassword(const httplib::Request& req, httplib::Response& res,
                                                const std::string& username,
                                                const std::string& password);
    // Seconds until the recipient may get mail again; 0 when it may now.
    std::int64_t RecipientLockedFor(const std::string& email);
    // Writes the mail to the outbox and counts it for its recipient; false
    // (and a log line) when it cannot be written or the recipient has had
    // enough mail for now.
    bool SendMail(const std::string& to, const std::string& subject,
                  const std::vector<std::string>& bodyLines);
    void SendConfirmation(const Store::Account& account);

    ServerContext& m_Context;
    AccountCodes m_Codes;
};

} // namespace Brindle::Server
