/*
 * Downloads generated pictures from a scripted local server and checks the texture that
 * TextureReceiver makes of them: its size, its orientation and, where nothing was scaled, its
 * exact pixels. A test first sets its routes on the server, then calls Fetch, which pumps the
 * client until the request ends and hands the texture over. One parameterised test covers sizes
 * and formats, and a separate one covers a redirect.
 */
#include "platform/http/TextureReceiver.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Texture2D.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/media/DecodedPicture.h"
#include "platform/media/PictureDecoder.h"
#include "support/PumpPoller.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

using Platform::CurlHttpClient;
using Platform::HttpRequest;
using Platform::TextureReceiver;
using TestSupport::ScriptedResponse;
using TestSupport::TestHttpServer;
using TestSupport::TestPictures;

namespace {

// One download case. A maxSide of 0 means no limit, and name becomes the suffix of the test's
// name, so it must be unique and hold only characters GoogleTest allows there.
struct Picture {
    std::string name;
    int width, height;
    bool jpeg;
    int maxSide;
    int expectedWidth, expectedHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Picture.
// A failing case then reads "1024x768 PNG within 640" instead of a dump of raw bytes.
void PrintTo(const Picture& c, std::ostream* out) {
    *out << c.width << "x" << c.height << (c.jpeg ? " JPEG" : " PNG") << " within " << c.maxSide;
}

std::vector<std::uint8_t> Encode(const Picture& c) {
    return c.jpeg ? TestPictures::QuadrantsJpeg(c.width, c.height)
                  : TestPictures::QuadrantsPng(c.width, c.height);
}

// Where a quadrant's colour must be: red on top, blue below, green added on
// the right. JPEG blurs the edges, so each corner is read a little inside.
void ExpectQuadrants(const Engine::Texture2D& texture) {
    // The last column is Width() - 1, so this lies two pixels inside it, just as 2 lies two inside
    // column 0: a 640 wide texture is read at 2 and 637.
    const int right = texture.Width() - 3, bottom = texture.Height() - 3;
    struct Corner {
        int x, y;
        bool red, green, blue;
    };
    for (const Corner& c :
         {Corner{2, 2, true, false, false}, Corner{right, 2, true, true, false},
          Corner{2, bottom, false, false, true}, Corner{right, bottom, false, true, true}}) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        const glm::u8vec4 pixel = texture.GetPixel(c.x, c.y);
        // Only the side of 128 counts, which leaves room for JPEG loss and resampling. A picture
        // upside down would swap red and blue, and a mirrored one would move green. The cast
        // prints a number, where a bare 8-bit value would print as a character.
        EXPECT_EQ(pixel.r > 128, c.red) << int(pixel.r);
        EXPECT_EQ(pixel.g > 128, c.green) << int(pixel.g);
        EXPECT_EQ(pixel.b > 128, c.blue) << int(pixel.b);
    }
}

class TextureDownload : public testing::Test {
protected:
    static Platform::HttpClientOptions Options() {
        Platform::HttpClientOptions options;
        options.connectTimeoutSeconds = 2.0;
        options.totalTimeoutSeconds = 10.0;
        return options;
    }

    // Fetches `target` into a receiver with `maxSide`, as the frame loop
    // would, and hands on its texture (null on failure).
    std::unique_ptr<Engine::Texture2D> Fetch(const std::string& target, int maxSide,
                                             bool followRedirects = false) {
        auto request = std::make_shared<HttpRequest>("GET", server.Url(target));
        if (followRedirects)
            request->redirects = Platform::HttpRedirects::SameSchemeOrUpgrade;
        request->SetReceiver(std::make_unique<TextureReceiver>(maxSide));
        client.Send(request);
        // The client makes progress only while it is pumped here, so the receiver and the
        // request's state are read after this loop, not straight after Send.
        if (!TestSupport::PumpUntil(client, [&] { return request->IsDone(); })) {
            // ADD_FAILURE and a null return stand in for ASSERT, which needs a function returning
            // void. Callers must therefore check the result before using it.
            ADD_FAILURE() << "request did not finish: " << target;
            return nullptr;
        }
        EXPECT_TRUE(request->Succeeded()) << request->Error();
        auto* receiver = request->ReceiverAs<TextureReceiver>();
        return receiver ? receiver->TakeTexture() : nullptr;
    }

    // The server is declared before the client, so it is destroyed after it and outlives any
    // connection the client still holds.
    TestHttpServer server;
    CurlHttpClient client{Options()};
};

// Adds the parameter through WithParamInterface because TestWithParam would bring in testing::Test
// a second time beside the fixture.
class TextureReceiverLimits : public TextureDownload,
                              public testing::WithParamInterface<Picture> {};

TEST_P(TextureReceiverLimits, HoldsThePictureWithinTheLimitWithItsAspectAndMips) {
    const Picture& c = GetParam();
    const std::vector<std::uint8_t> bytes = Encode(c);
    server.Route("/picture", ScriptedResponse::Bytes(bytes, c.jpeg ? "image/jpeg" : "image/png"));

    const std::unique_ptr<Engine::Texture2D> texture = Fetch("/picture", c.maxSide);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), c.expectedWidth);
    EXPECT_EQ(texture->Height(), c.expectedHeight);
    // The chain is built from the picture as it is held, not from the download.
    EXPECT_EQ(texture->MipCount(),
              Engine::Texture2D::MipCountFor(c.expectedWidth, c.expectedHeight));
    // Every expected width in the table is even, so level 1 is exactly half, such as 320 for 640,
    // with no rounding to allow for.
    EXPECT_EQ(texture->MipWidth(1), c.expectedWidth / 2);
    ExpectQuadrants(*texture);

    if (c.expectedWidth == c.width && c.expectedHeight == c.height) {
        // Kept as it came: the very pixels the decoder gives, not resampled.
        Platform::DecodedPicture decoded;
        std::string error;
        ASSERT_TRUE(Platform::PictureDecoder::Decode(bytes, decoded, error)) << error;
        // Level 0 is the full-size picture. The reference comes from decoding the same bytes
        // again, since a JPEG would not give back the pixels it was made from.
        const std::span<const std::uint8_t> pixels = texture->Pixels(0);
        EXPECT_TRUE(std::vector<std::uint8_t>(pixels.begin(), pixels.end()) == decoded.rgba);
    }
}

// The longer side sets the scale: 1024x768 within 640 shrinks by 0.625 to 640x480, and 480x1200 by
// 640/1200 to 256x640, so both orientations are covered. A long side equal to the limit must not
// be resampled.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TextureReceiverLimits,
    testing::Values(Picture{"CoverReduced", 1024, 768, false, 640, 640, 480},
                    Picture{"TallJpegReduced", 480, 1200, true, 640, 256, 640},
                    Picture{"SmallerKept", 320, 240, false, 640, 320, 240},
                    Picture{"LongSideAtTheLimitKept", 640, 200, true, 640, 640, 200},
                    Picture{"NoLimitKeepsTheSize", 1024, 768, true, 0, 1024, 768}),
    [](const testing::TestParamInfo<Picture>& c) { return c.param.name; });

// A redirect resets the receiver for the next hop; the limit must survive it.
TEST_F(TextureDownload, TheLimitHoldsAfterARedirect) {
    ScriptedResponse moved = ScriptedResponse::Text("moved", 302);
    moved.reason = "Found";
    // A bare path resolves against the first address, so the scheme stays the same and the
    // redirect mode set by Fetch permits the hop.
    moved.headers.emplace_back("Location", "/final.png");
    server.Route("/old.png", moved);
    server.Route("/final.png",
                 ScriptedResponse::Bytes(TestPictures::QuadrantsPng(1200, 300), "image/png"));

    const std::unique_ptr<Engine::Texture2D> texture = Fetch("/old.png", 600, true);
    ASSERT_NE(texture, nullptr);
    // 1200x300 is halved to fit 600. Had the limit been lost on the way, the texture would be 1200
    // wide.
    EXPECT_EQ(texture->Width(), 600);
    EXPECT_EQ(texture->Height(), 150);
    EXPECT_EQ(server.RequestCount(), 2u);
}

} // namespace
