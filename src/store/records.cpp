#include "store/records.h"

#include <cstring>

void EncodePlayer(const PlayerRecord& r, uint8_t out[PlayerRecordSize]) {
    EncodeFields(PlayerFields, r, out);
}
void DecodePlayer(const uint8_t in[PlayerRecordSize], PlayerRecord& r) {
    DecodeFields(PlayerFields, in, r);
}
void EncodeStats(const StatsRecord& r, uint8_t out[StatsRecordSize]) {
    EncodeFields(StatsFields, r, out);
}
void DecodeStats(const uint8_t in[StatsRecordSize], StatsRecord& r) {
    DecodeFields(StatsFields, in, r);
}
void EncodeHighScores(const HighScoreTable& r, uint8_t out[HighScoreTableSize]) {
    EncodeFields(HighScoreFields, r, out);
}
void DecodeHighScores(const uint8_t in[HighScoreTableSize], HighScoreTable& r) {
    DecodeFields(HighScoreFields, in, r);
}
void EncodeHallOfFame(const HallOfFameRecord& r, uint8_t out[HallOfFameRecordSize]) {
    EncodeFields(HallOfFameFields, r, out);
}
void DecodeHallOfFame(const uint8_t in[HallOfFameRecordSize], HallOfFameRecord& r) {
    DecodeFields(HallOfFameFields, in, r);
}

// Whether a full-length statistics record is one this system could have
// written: the bells flag a boolean byte and every text within its
// capacity. Random bytes fail this.
bool PlausibleStats(const uint8_t in[StatsRecordSize]) {
    using namespace StatsField;
    auto fits = [in](int offset, int capacity) { return in[offset] <= capacity; };
    return in[BellsOn] <= 1 && fits(CreatedMonth, 10) && fits(TodayHighDate, 10) &&
           fits(Holder1Name, 30) && fits(Holder1Date, 10) && fits(Holder2Name, 30) &&
           fits(Holder2Date, 10);
}
