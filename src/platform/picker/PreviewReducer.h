#pragma once

#include "platform/media/DecodedPicture.h"

namespace Platform {

// Shrinks a decoded photo for an on-screen preview, so that a phone camera's
// picture does not hold tens of megabytes as a texture. Each output pixel is
// the average of the block of input pixels it covers (a box filter); the
// aspect is kept to the nearest pixel.
class PreviewReducer {
public:
    // The size a width x height picture gets: unchanged when its long side is
    // at most maxSide, otherwise the long side becomes maxSide. Sides are at
    // least 1.
    static void FitSize(int width, int height, int maxSide, int& outWidth, int& outHeight);
    // `picture` itself when it already fits (or is empty), else a reduced copy.
    static DecodedPicture Reduce(DecodedPicture picture, int maxSide);
};

} // namespace Platform
