#pragma once

#include "platform/media/DecodedPicture.h"

namespace Platform {

// Shrinks a decoded picture to a longest side, so that a picture shown small (a
// photo's preview, a downloaded cover) does not hold a full-size texture. Each
// output pixel is the average of the block of input pixels it covers (a box
// filter); the aspect is kept to the nearest pixel.
class PictureReducer {
public:
    // The size a width x height picture gets: unchanged when its long side is
    // at most maxSide (or maxSide is below 1: no limit), otherwise the long
    // side becomes maxSide. Sides are at least 1.
    static void FitSize(int width, int height, int maxSide, int& outWidth, int& outHeight);
    // `picture` itself when it already fits (or is empty), else a reduced copy.
    static DecodedPicture Reduce(DecodedPicture picture, int maxSide);
};

} // namespace Platform
