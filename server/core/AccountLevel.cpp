/*
 * Turns achievement points into a row of a level table and gives that row's name, in Greek for
 * Greek cultures and in English otherwise.
 */
#include "core/AccountLevel.h"

#include "core/Culture.h"

#include <array>

namespace Brindle::Server {

namespace {

struct Level {
    std::int64_t minimum;
    const char* english;
    const char* greek;
};

// Minimums must rise, since Index keeps the last row reached: 1200 points give 2, Gold. Negative
// points stay at 0.
constexpr std::array kLevels{
    Level{0, "Bronze", "Χάλκινο"},
    Level{250, "Silver", "Ασημένιο"},
    Level{1000, "Gold", "Χρυσό"},
    Level{2500, "Platinum", "Πλατινένιο"},
};

} // namespace

int AccountLevel::Index(std::int64_t points) {
    int index = 0;
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
        if (points >= kLevels[i].minimum) {
            index = static_cast<int>(i);
        }
    }
    return index;
}

std::string AccountLevel::Name(std::int64_t points, std::string_view culture) {
    const Level& level = kLevels[static_cast<std::size_t>(Index(points))];
    return Culture::SameName(Culture::Language(culture), "el") ? level.greek : level.english;
}

} // namespace Brindle::Server
