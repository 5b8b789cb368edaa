// The exact-name reader over every record read that way, error bodies included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/Product.h"
#include "data/ProductDiscount.h"
#include "rest/ApiErrorResponse.h"
#include "rest/OauthErrorResponse.h"
#include "rest/RestUtil.h"
#include "json/RecordFuzz.h"

// Each record type gets the same text on its own: a refusal by one just returns, and the next
// still runs. A failed round trip aborts inside the helper, so reaching the end means that no
// record broke it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace BrindleFuzz;
    using Platform::JsonReadMode;
    // The view covers exactly size bytes with no terminator after them.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReadAndRoundTrip<Brindle::Framework::Data::Product>(text, JsonReadMode::Exact);
    ReadAndRoundTrip<Brindle::Framework::Data::ProductDiscount>(text, JsonReadMode::Exact);
    ReadAndRoundTrip<Vantor::Rest::ApiErrorResponse>(text, JsonReadMode::Exact);
    ReadAndRoundTrip<Vantor::Rest::OauthErrorResponse>(text, JsonReadMode::Exact);
    ReadAndRoundTrip<Vantor::Rest::RestUtil::RestLoginError>(text, JsonReadMode::Exact);
    ReadAndRoundTrip<Vantor::Rest::RestUtil::RestAccountCallError>(text, JsonReadMode::Exact);
    return 0;
}
