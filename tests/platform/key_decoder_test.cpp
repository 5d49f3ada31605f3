// Terminal input bytes to PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keyboard.h"

namespace {

struct KeyCase {
    std::string bytes;
    std::vector<int> keys;
    // -1: complete at once. Otherwise the end waits for a further byte
    // that never comes, with this many keys already delivered.
    int waits = -1;
};

std::vector<int> Drain(platform::KeyDecoder& d) {
    std::vector<int> out;
    while (!d.Empty())
        out.push_back(d.Pop());
    return out;
}

const std::vector<KeyCase> kCases = {
    // The sysop keys, as xterm and the Linux console send them.
    {"\x1b[17~", {0, 64}},
    {"\x1b[18~", {0, 65}},
    {"\x1b[20~", {0, 67}},
    {"\x1b[21~", {0, 68}},
    {"\x1bOH", {0, 71}},
    {"\x1b[H", {0, 71}},
    {"\x1b[1~", {0, 71}},
    {"\x1b[7~", {0, 71}},
    {"\x1b"
     "d",
     {0, 32}},
    {"\x1b"
     "D",
     {0, 32}},
    // Other extended keys.
    {"\x1b[[A", {0, 59}},
    {"\x1b[[E", {0, 63}},
    {"\x1bOP", {0, 59}},
    {"\x1b[11~", {0, 59}},
    {"\x1b[19~", {0, 66}},
    {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},
    {"\x1b[A", {0, 72}},
    {"\x1bOB", {0, 80}},
    {"\x1b[D", {0, 75}},
    {"\x1b[C", {0, 77}},
    {"\x1b[4~", {0, 79}},
    {"\x1b[F", {0, 79}},
    {"\x1b[5~", {0, 73}},
    {"\x1b[6~", {0, 81}},
    {"\x1b[2~", {0, 82}},
    {"\x1b[3~", {0, 83}},
    {"\x1b[Z", {0, 15}},
    {"\x1bx", {0, 45}},
    {"\x1b"
     "5",
     {0, 124}},
    // With Shift, Ctrl or Alt a function key is another key, so Shift-F9
    // does not end the door.
    {"\x1b[20;2~", {0, 92}},
    {"\x1b[1;2P", {0, 84}},
    {"\x1b[21;5~", {0, 103}},
    {"\x1b[17;3~", {0, 109}},
    {"\x1b[1;5H", {0, 119}},
    {"\x1b[1;2H", {0, 71}},
    // Plain keys.
    {"ab\r", {'a', 'b', 13}},
    {"\x7f", {8}},
    {"\b", {8}},
    {"\x03", {3}},
    {std::string("\0", 1), {0, 3}},
    {"\x1bOM", {13}},
    {"\x1bOp", {'0'}},
    // UTF-8: code page 437 characters above 127 arrive as their bytes;
    // others (the low glyphs included) are dropped.
    {"\xc3\xa9", {130}},
    {"\xe2\x96\xa0", {254}},
    {"\xe2\x98\xba", {}},
    {"\xf0\x9f\x98\x80", {}},
    {"\xe9", {0xe9}, 0}, // Latin-1 byte: a sequence that never completes
    {"\xff", {0xff}},
    // Sequences that name no key are thrown away, the next key stays.
    {"\x1b[99~a", {'a'}},
    {"\x1b[?1;2cz", {'z'}},
    {"\x1b[200~", {}},
    // ESC alone, and ESC before a byte that makes no sequence.
    {"\x1b", {27}, 0},
    {"\x1b\x1b", {27, 27}, 1},
    {"\x1b[", {27, '['}, 0},
    {"\x1bO", {0, 24}, 0},
    {"\x1b\r", {27, 13}},
    {"\x1b[1", {}, 0},
};

std::string Show(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127)
            s += static_cast<char>(c);
        else
            s += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
    return s;
}

TEST(KeyDecoder, TableWholeAndByteByByte) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(Show(c.bytes));
        for (bool split : {false, true}) {
            platform::KeyDecoder d;
            if (split)
                for (char ch : c.bytes)
                    d.Feed(std::string_view(&ch, 1));
            else
                d.Feed(c.bytes);
            if (c.waits >= 0) {
                EXPECT_TRUE(d.Pending());
                EXPECT_EQ(d.Size(), static_cast<std::size_t>(c.waits))
                    << "delivered before the sequence could go on";
                d.Expire();
            }
            EXPECT_FALSE(d.Pending());
            EXPECT_EQ(Drain(d), c.keys) << (split ? "byte by byte" : "in one read");
        }
    }
}

TEST(KeyDecoder, SequencesInOneReadAndKeysAfterAnExpiredEsc) {
    platform::KeyDecoder d;
    d.Feed("x\x1b[17~\x1b[[B\x1b"
           "dy");
    EXPECT_EQ(Drain(d), (std::vector<int>{'x', 0, 64, 0, 60, 0, 32, 'y'}));

    // ESC typed alone, then a key: the ESC is delivered when the wait for
    // more ends, and the key after it is a key of its own.
    d.Feed("\x1b");
    d.Expire();
    d.Feed("d");
    EXPECT_EQ(Drain(d), (std::vector<int>{27, 'd'}));

    // An endless run of parameter bytes is not kept for ever: it goes up
    // to and including its final byte, and the key after it is a key.
    d.Feed("\x1b[" + std::string(100, '1'));
    EXPECT_TRUE(d.Pending());
    d.Feed("qz");
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(Drain(d), (std::vector<int>{'z'}));
}

// Feeds the bytes as the reads split them, then lets the wait for more
// run out; the keys delivered.
std::vector<int> KeysOf(const std::string& bytes, std::size_t chunk) {
    platform::KeyDecoder d;
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        d.Feed(std::string_view(bytes).substr(i, chunk));
    d.Expire();
    EXPECT_FALSE(d.Pending());
    return Drain(d);
}

// A sequence too long to take apart is thrown away whole, however the
// reads split it: no stray keys from its tail (they could be hotkeys),
// and no key from its final byte either.
TEST(KeyDecoder, AnOverlongSequenceGivesTheSameKeysHoweverItIsSplit) {
    const std::string sevens(35, '7');
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    } cases[] = {
        // Found by the fuzzer: five stray "7" keys when fed byte by byte.
        {"7\x1b[" + sevens, {'7'}},
        {"\x1b[" + sevens + "Ax", {'x'}},
        {"\x1b[" + std::string(30, '1') + "A", {}},            // the limit exactly
        {"\x1b[" + std::string(29, '1') + "Ax", {0, 72, 'x'}}, // one short of it
        {"\x1b[" + std::string(40, ' ') + "~y", {'y'}},
        {"\x1b[1" + std::string(40, ' ') + "1y", {'1', 'y'}}, // broken off: "1" is read again
        {"\x1bO" + sevens + " y", {' ', 'y'}},
        {"\x1bO" + sevens + "Py", {'y'}},
        {"\x1b[" + sevens + "\x1b[A", {0, 72}},
        {"\x1b[" + sevens, {}}, // the rest never comes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.bytes));
        for (std::size_t chunk : {c.bytes.size(), std::size_t{1}, std::size_t{3}, std::size_t{32}})
            EXPECT_EQ(KeysOf(c.bytes, chunk), c.keys) << "reads of " << chunk;
    }

    // The wait for more running out ends the sequence: what comes after
    // it is keys again.
    platform::KeyDecoder d;
    d.Feed("\x1b[" + sevens);
    d.Expire();
    d.Feed("7");
    EXPECT_EQ(Drain(d), (std::vector<int>{'7'}));
}

} // namespace
