/*
 * Checks the texts that MenuErrorTexts makes of a failed call for the account forms, the login and
 * the downloads. Each test builds a RestCallError by hand, as an answer with a code and a raw body
 * or as one the client has already taken apart, and compares the whole resulting text. The words
 * come from the server's answer where it has usable ones and otherwise from the static dictionary,
 * which the fixture fills before and clears after each test.
 */
#include "menu/MenuErrorTexts.h"

#include <string>

#include <gtest/gtest.h>

#include "ui/LocalisationManager.h"

using Brindle::Framework::UI::MenuErrorTexts;
using Vantor::Localisation::LocalisationManager;
using RestCallError = MenuErrorTexts::RestCallError;

namespace {

class MenuErrorTextsTest : public testing::Test {
protected:
    void SetUp() override {
        // Three entries are all these tests look up. The {0} is replaced by the answer's code, as
        // in "(502)".
        LocalisationManager::dictionary = {
            {"ERROR_SERVICE_UNREACHABLE", "The service cannot be reached."},
            {"ERROR_SERVICE_ANSWER", "The service gave an answer the app cannot read ({0})."},
            {"ERROR_SHOPS_NOT_FETCHED", "The shops could not be loaded."},
        };
    }
    void TearDown() override { LocalisationManager::dictionary.clear(); }

    // Fills only code and raw body. Response and Description keep their defaults, so tests that
    // need them set them afterwards.
    static RestCallError Answer(std::int64_t code, std::string raw) {
        RestCallError error;
        error.Code = code;
        error.Raw = std::move(raw);
        return error;
    }
};

TEST_F(MenuErrorTextsTest, AccountRefusalIsTheMessageThenEachFieldMessageInBodyOrder) {
    // The field names are out of alphabetical order on purpose: the body's
    // order is what the user reads.
    const RestCallError error = Answer(
        400, R"({"message":"The request is invalid.",)"
             R"("modelState":{"username":["Taken.","Too short."],"email":["Not an address."]}})");
    EXPECT_EQ(MenuErrorTexts::Account(error),
              "The request is invalid.\nTaken.\nToo short.\nNot an address.");

    // Without field messages the message stands alone, with no line break after it.
    EXPECT_EQ(MenuErrorTexts::Account(Answer(400, R"({"message":"Wrong code."})")), "Wrong code.");
    EXPECT_EQ(MenuErrorTexts::Account(Answer(400, R"({"modelState":{"token":["Expired."]}})")),
              "\nExpired.")
        << "an absent message counts as empty";
}

// Code 0 stands for a call that got no answer and gives the unreachable text. Any other code here
// gives the unreadable text with that code, whether the body is HTML, an empty object or a JSON
// null.
TEST_F(MenuErrorTextsTest, AccountFallsBackWhenTheAnswerHoldsNoWords) {
    EXPECT_EQ(MenuErrorTexts::Account(Answer(0, "")), "The service cannot be reached.");
    EXPECT_EQ(MenuErrorTexts::Account(Answer(502, "<html>Bad gateway</html>")),
              "The service gave an answer the app cannot read (502).");
    EXPECT_EQ(MenuErrorTexts::Account(Answer(400, "{}")),
              "The service gave an answer the app cannot read (400).");
    EXPECT_EQ(MenuErrorTexts::Account(Answer(400, "null")),
              "The service gave an answer the app cannot read (400).");
}

// The description may come from the raw body or from Response.Message. With neither usable, the
// login uses the same two fallbacks as the account forms.
TEST_F(MenuErrorTextsTest, LoginShowsTheServersDescription) {
    EXPECT_EQ(
        MenuErrorTexts::Login(Answer(
            400,
            R"({"error":"invalid_grant","error_description":"Wrong user name or password."})")),
        "Wrong user name or password.");

    // The client's rebuilt authorisation error keeps the description in
    // Response.Message and carries no body.
    RestCallError rebuilt;
    rebuilt.Code = 401;
    rebuilt.Response.emplace();
    rebuilt.Response->Message = "The session has ended.";
    EXPECT_EQ(MenuErrorTexts::Login(rebuilt), "The session has ended.");

    EXPECT_EQ(MenuErrorTexts::Login(Answer(0, "")), "The service cannot be reached.");
    // A success answer the client could not read: its own code is no text
    // for the user.
    RestCallError unreadable;
    // Code 200 tells this case from the 401 above: both carry words in Response.Message, but only
    // the 401's are shown.
    unreadable.Code = 200;
    unreadable.Response.emplace();
    unreadable.Response->Message = "error_unreadable_answer";
    EXPECT_EQ(MenuErrorTexts::Login(unreadable),
              "The service gave an answer the app cannot read (200).");
    EXPECT_EQ(
        MenuErrorTexts::Download("ERROR_SHOPS_NOT_FETCHED", unreadable),
        "The shops could not be loaded.\nThe service gave an answer the app cannot read (200).");
    EXPECT_EQ(MenuErrorTexts::Login(Answer(500, "Internal error")),
              "The service gave an answer the app cannot read (500).");
}

// Two lines: the text of the given key says what failed, the second line says why. The reason is
// the server's own words or one of the fallbacks.
TEST_F(MenuErrorTextsTest, DownloadSaysWhatFailedAndWhy) {
    RestCallError error = Answer(503, R"({"Code":503,"Message":"Down for upkeep.","Tag":""})");
    // Set by hand because Answer leaves it empty. It repeats the words of the raw body, so this
    // case does not tell which of the two is read.
    error.Description = "Down for upkeep.";
    EXPECT_EQ(MenuErrorTexts::Download("ERROR_SHOPS_NOT_FETCHED", error),
              "The shops could not be loaded.\nDown for upkeep.");
    EXPECT_EQ(MenuErrorTexts::Download("ERROR_SHOPS_NOT_FETCHED", Answer(0, "")),
              "The shops could not be loaded.\nThe service cannot be reached.");
}

} // namespace
