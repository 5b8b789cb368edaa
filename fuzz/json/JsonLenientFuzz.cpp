// The lenient reader over every record read that way: the lists, the account
// summary and the token answer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/AccessTokenResponse.h"
#include "data/Account.h"
#include "data/Coupon.h"
#include "data/ProductInfo.h"
#include "data/Shop.h"
#include "json/RecordFuzz.h"

// Runs the list records and the account through reading, writing and reading again, all on the
// same text. A refused text is a normal outcome and does not stop the records after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace BrindleFuzz;
    using namespace Brindle::Framework::Data;
    using Platform::JsonReadMode;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAndRoundTrip<std::vector<ProductInfo>>(text, JsonReadMode::Lenient);
    ReadAndRoundTrip<std::vector<Shop>>(text, JsonReadMode::Lenient);
    ReadAndRoundTrip<std::vector<Coupon>>(text, JsonReadMode::Lenient);
    ReadAndRoundTrip<Account>(text, JsonReadMode::Lenient);
    Vantor::Framework::Api::AccessTokenResponse tokens;
    // Only read, since the round trip is meant for records whose written keys are the keys read.
    ReadOnly(text, tokens, JsonReadMode::Lenient);
    return 0;
}
