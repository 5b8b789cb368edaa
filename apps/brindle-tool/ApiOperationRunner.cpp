/*
 * Turns one text line into one RestManager call and one JSON answer line. Run splits the line with
 * ScriptLexer, looks its first token up in a static table, checks the argument count and lets the
 * table's lambda start the call with callbacks made from an Answer. Those callbacks share the
 * State with the runner, so an answer that comes late still finds the output and the busy flag.
 * Refusals go through Answer::Fail as well, which gives them the same shape as errors from the
 * back end.
 */
#include "ApiOperationRunner.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/driver/ScriptLexer.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Texture2D.h"
#include "platform/json/Json.h"
#include "rest/RestManager.h"

namespace BrindleTool {

using Orvane::Framework::Managers::RestManager;
using Json = nlohmann::ordered_json;
using Args = std::vector<std::string>;

// Lives as long as the runner or the last callback that holds an Answer, whichever goes later.
// `busy` is one flag and not a count, so a caller waits for Busy() to turn false before the next
// Run.
struct ApiOperationRunner::State {
    Output output;
    bool busy = false;
};

namespace {

// Hands out the op's one answer line, however the operation ends.
struct Answer {
    std::shared_ptr<ApiOperationRunner::State> state;
    std::string op;

    void Ok(Json result) const { Write({{"op", op}, {"ok", true}, {"result", std::move(result)}}); }
    void Fail(RestManager::RestCallError error) const {
        Write({{"op", op}, {"ok", false}, {"error", Platform::Json::ToJson(error)}});
    }
    // Clears busy before the output is called, so an output that asks Busy() already sees the
    // operation as over. The output is tested first because calling an empty std::function throws.
    void Write(const Json& line) const {
        state->busy = false;
        if (state->output)
            state->output(Platform::Json::Dump(line));
    }
    // For calls that bring no record back; the line then carries "result":null. The lambda holds a
    // copy of the Answer, because the one in Run is a local that may be gone when the callback
    // comes.
    RestManager::Action Done() const {
        return [answer = *this] { answer.Ok(nullptr); };
    }
    RestManager::ErrorAction Error() const {
        return [answer = *this](const RestManager::RestCallError& e) { answer.Fail(e); };
    }
    // Works for each T that Platform::Json::ToJson accepts; a new record type needs its overload
    // there before it can be used in the table.
    template <class T> RestManager::Result<T> Record() const {
        return [answer = *this](T record) { answer.Ok(Platform::Json::ToJson(record)); };
    }
};

// The whole text has to be a number that fits an int. "12" passes; "12a" stops at the "a" and
// fails the end test, although value is then already 12; an empty text, a leading space or "+" and
// an overflow fail through ec. Use value only after a true return.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end;
}

// Appends to `bytes` without clearing them, so the caller starts with an empty vector. An empty
// file is a success with no bytes; after a read error the vector may hold the part read so far.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::uint8_t buffer[8192];
    // fread returns 0 both at the end of the file and on an error, so the loop cannot tell them
    // apart; ferror does so below, and has to be asked before fclose.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// One operation: how many arguments it takes (at least, at most) and how it
// starts. A start returns an error text when an argument does not fit.
struct Operation {
    std::size_t minArgs;
    std::size_t maxArgs;
    // An empty return means the call was handed over, and its callbacks will write the line. The
    // Args belong to Run and end with it, so a callback must copy what it needs from them.
    std::function<std::string(const Args&, const Answer&)> start;
};

// A null texture still counts as a successful answer and prints as "result":null; ClipSummary does
// the same for a clip.
Json TextureSummary(const std::shared_ptr<Engine::Texture2D>& texture) {
    if (!texture)
        return nullptr;
    return {{"width", texture->Width()},
            {"height", texture->Height()},
            {"mipCount", texture->MipCount()}};
}

Json ClipSummary(const std::shared_ptr<Engine::AudioClip>& clip) {
    if (!clip)
        return nullptr;
    return {{"channels", clip->Channels()},
            {"frequency", clip->Frequency()},
            {"samples", clip->Samples()}};
}

// Built on the first call and shared from then on. Keys are matched exactly, including case. Each
// entry reads {least, most, start}; since Run checks the count first, a start may index its
// arguments up to the least count without a test of its own.
const std::map<std::string, Operation, std::less<>>& Operations() {
    using namespace Brindle::Framework::Data;
    static const std::map<std::string, Operation, std::less<>> operations = {
        {"GetAccessToken",
         {2, 2,
          [](const Args& a, const Answer& r) {
              RestManager::GetAccessToken(a[0], a[1], r.Done(), r.Error());
              return std::string();
          }}},
        {"RefreshAccesToken",
         {0, 0,
          [](const Args&, const Answer& r) {
              RestManager::RefreshAccesToken(r.Done(), r.Error());
              return std::string();
          }}},
        {"RegisterAccount",
         {4, 4,
          [](const Args& a, const Answer& r) {
              RestManager::RegisterAccount(a[0], a[1], a[2], a[3], r.Done(), r.Error());
              return std::string();
          }}},
        {"ConfirmAccount",
         {3, 3,
          [](const Args& a, const Answer& r) {
              RestManager::ConfirmAccount(a[0], a[1], a[2], r.Done(), r.Error());
              return std::string();
          }}},
        {"RemindUsername",
         {1, 1,
          [](const Args& a, const Answer& r) {
              RestManager::RemindUsername(a[0], r.Done(), r.Error());
              return std::string();
          }}},
        {"ResetPassword",
         {1, 1,
          [](const Args& a, const Answer& r) {
              RestManager::ResetPassword(a[0], r.Done(), r.Error());
              return std::string();
          }}},
        {"NewPassword",
         {3, 3,
          [](const Args& a, const Answer& r) {
              RestManager::NewPassword(a[0], a[1], a[2], r.Done(), r.Error());
              return std::string();
          }}},
        {"ChangePassword",
         {2, 2,
          [](const Args& a, const Answer& r) {
              RestManager::ChangePassword(a[0], a[1], r.Done(), r.Error());
              return std::string();
          }}},
        {"GetAccount",
         {0, 0,
          [](const Args&, const Answer& r) {
              RestManager::GetAccount(r.Record<Account>(), r.Error());
              return std::string();
          }}},
        {"GetProductInfos",
         {0, 0,
          [](const Args&, const Answer& r) {
              RestManager::GetProductInfos(r.Record<std::vector<ProductInfo>>(), r.Error());
              return std::string();
          }}},
        {"GetShops",
         {0, 0,
          [](const Args&, const Answer& r) {
              RestManager::GetShops(r.Record<std::vector<Shop>>(), r.Error());
              return std::string();
          }}},
        {"GetProduct",
         {1, 1,
          [](const Args& a, const Answer& r) {
              // Checked before RestManager is called, so a bad number costs no request and comes
              // back as a refusal text for Run to print.
              int id = 0;
              if (!ParseInt(a[0], id))
                  return "the product id is not a number: " + a[0];
              RestManager::GetProduct(id, r.Record<Product>(), r.Error());
              return std::string();
          }}},
        {"GetImage",
         {1, 1,
          [](const Args& a, const Answer& r) {
              RestManager::GetImage(
                  a[0], [r](std::shared_ptr<Engine::Texture2D> t) { r.Ok(TextureSummary(t)); },
                  r.Error());
              return std::string();
          }}},
        {"GetVideoRaw",
         {1, 1,
          [](const Args& a, const Answer& r) {
              // Prints only the size of the body, taken inside the callback because the receiver
              // comes by reference; nothing of it is kept for later.
              RestManager::GetVideoRaw(
                  a[0],
                  [r](Platform::ResponseReceiver& answer) {
                      r.Ok({{"bytes", answer.Data().size()}});
                  },
                  r.Error());
              return std::string();
          }}},
        {"GetVideo",
         {2, 2,
          [](const Args& a, const Answer& r) {
              int id = 0;
              if (!ParseInt(a[0], id))
                  return "the asset id is not a number: " + a[0];
              RestManager::GetVideo(
                  id, a[1], [r](std::string path) { r.Ok(path); }, r.Error());
              return std::string();
          }}},
        {"GetAudio",
         {1, 1,
          [](const Args& a, const Answer& r) {
              RestManager::GetAudio(
                  a[0], [r](std::shared_ptr<Engine::AudioClip> c) { r.Ok(ClipSummary(c)); },
                  r.Error());
              return std::string();
          }}},
        {"PostStory",
         {3, 3,
          [](const Args& a, const Answer& r) {
              int id = 0;
              if (!ParseInt(a[0], id))
                  return "the product id is not a number: " + a[0];
              // The picture is read in full before the upload starts, so a wrong path is refused
              // here and the routine gets its own bytes by move.
              std::vector<std::uint8_t> bytes;
              if (!ReadFile(a[2], bytes))
                  return "cannot read the picture " + a[2];
              // Unlike the other entries, this one needs the living RestManager itself, since
              // PostStory returns a routine that has to be started on an object.
              auto* runner = RestManager::instance.Get();
              if (!runner)
                  return std::string("no back-end client");
              // Only the last part of the path is sent as the file name: "path/to/picture.jpg"
              // goes out as "picture.jpg".
              runner->StartRoutine(RestManager::PostStory(
                  id, a[1], std::move(bytes), std::filesystem::path(a[2]).filename().string(),
                  r.Done(), r.Error()));
              return std::string();
          }}},
        {"PostGame",
         {3, 3,
          [](const Args& a, const Answer& r) {
              // All three are parsed before the call, and one message covers whichever fails. That
              // text is wrapped in std::string because a lambda without a declared return type
              // needs the same type from each return.
              int id = 0, score = 0, time = 0;
              if (!ParseInt(a[0], id) || !ParseInt(a[1], score) || !ParseInt(a[2], time))
                  return std::string("the product id, score and time must be numbers");
              RestManager::PostGame(id, score, time, r.Done(), r.Error());
              return std::string();
          }}},
        {"LogAction",
         {2, 2,
          [](const Args& a, const Answer& r) {
              int id = 0;
              if (!ParseInt(a[0], id))
                  return "the product id is not a number: " + a[0];
              RestManager::LogAction(id, a[1], r.Done(), r.Error());
              return std::string();
          }}},
        {"DiscountCode",
         {1, 2,
          [](const Args& a, const Answer& r) {
              int id = 0;
              if (!ParseInt(a[0], id))
                  return "the product id is not a number: " + a[0];
              // The code may be left out: "DiscountCode 3" passes an empty string, "DiscountCode 3
              // ABC" passes "ABC".
              RestManager::DiscountCode(id, a.size() > 1 ? a[1] : std::string(),
                                        r.Record<ProductDiscount>(), r.Error());
              return std::string();
          }}},
    };
    return operations;
}

// Fills in only Error; the other members stay as a new RestCallError has them.
RestManager::RestCallError Refusal(std::string text) {
    RestManager::RestCallError error;
    error.Error = std::move(text);
    return error;
}

} // namespace

ApiOperationRunner::ApiOperationRunner(Output output) : m_State(std::make_shared<State>()) {
    m_State->output = std::move(output);
}

bool ApiOperationRunner::Busy() const {
    return m_State->busy;
}

ApiOperationRunner::Start ApiOperationRunner::Run(std::string_view line) {
    auto split = Platform::ScriptLexer::Split(line);
    Answer answer{m_State, {}};
    if (split.error) {
        // The split failed, so the name is cut from the raw line up to the first space, or is the
        // whole line if there is none: GetProduct "3 is reported under GetProduct.
        answer.op = std::string(line.substr(0, line.find(' ')));
        answer.Fail(Refusal("unreadable line: " + *split.error));
        return Start::Refused;
    }
    // Nothing is written for such a line and busy stays as it was, so the caller can go straight
    // on to the next one.
    if (split.tokens.empty())
        return Start::Skipped;
    answer.op = split.tokens.front().text;
    Args args;
    for (std::size_t i = 1; i < split.tokens.size(); ++i)
        args.push_back(split.tokens[i].text);
    const auto& operations = Operations();
    const auto it = operations.find(answer.op);
    if (it == operations.end()) {
        answer.Fail(Refusal("unknown operation"));
        return Start::Refused;
    }
    const Operation& operation = it->second;
    // The text names a range only where the limits differ: "expects 3 arguments" for PostStory,
    // "expects 1 to 2 arguments" for DiscountCode.
    if (args.size() < operation.minArgs || args.size() > operation.maxArgs) {
        answer.Fail(Refusal("expects " + std::to_string(operation.minArgs) +
                            (operation.maxArgs != operation.minArgs
                                 ? " to " + std::to_string(operation.maxArgs)
                                 : std::string()) +
                            " arguments"));
        return Start::Refused;
    }
    // Has to come before the start: a callback that fires inside it clears the flag, and setting
    // it afterwards would leave the runner busy for good. Started can therefore be returned with
    // Busy() already false.
    m_State->busy = true;
    if (std::string refused = operation.start(args, answer); !refused.empty()) {
        // Fail also clears the busy flag set just above, so a refused start does not keep the
        // caller waiting.
        answer.Fail(Refusal(std::move(refused)));
        return Start::Refused;
    }
    return Start::Started;
}

} // namespace BrindleTool
