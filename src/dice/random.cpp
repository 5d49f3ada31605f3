// The game's one random generator: a Mersenne Twister seeded once per run
// from the clock. Tests put their own sequence in its place.
#include <random>
#include <utility>

#include "dice/game.h"
#include "platform/clock.h"

int RandomBelow(int bound) {
    if (TheDice.Source) return TheDice.Source(bound);
    std::uniform_int_distribution<int> pick(0, bound - 1);
    return pick(TheDice.Engine);
}

void SeedRandomFromClock() {
    auto& clock = platform::TheClock();
    platform::DateTime t = clock.Now();
    uint64_t ms = clock.Millis();
    std::seed_seq seed{t.Year,
                       t.Month,
                       t.Day,
                       t.Hour,
                       t.Minute,
                       t.Second,
                       t.Hundredth,
                       static_cast<int>(ms & 0x7fffffff),
                       static_cast<int>(ms >> 31)};
    TheDice.Engine.seed(seed);
}

void SeedRandomWith(uint32_t seed) {
    TheDice.Engine.seed(seed);
}

void SetRandomSource(std::function<int(int)> source) {
    TheDice.Source = std::move(source);
}
