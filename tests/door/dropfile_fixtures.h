// Drop files for the tests: the sample files under tests/fixtures/drop,
// changed line by line and written with CR LF or LF line ends; and the
// PCBoard record and user file, built here byte by byte.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dropfixture {

// A change to a sample: the text of a line (counted from 1), or for the
// PCBoard record the bytes at an offset (counted from 0).
struct Edit {
    int Where;
    std::string Text;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

inline std::vector<std::string> SampleLines(const std::string& sample) {
    std::ifstream in(std::string(PIPSTACK_SOURCE_DIR) + "/tests/fixtures/drop/" + sample,
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << sample;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The sample text file with the edits applied; it ends after keepLines
// lines when that is not 0.
inline std::string TextDropFile(const std::string& sample, const std::vector<Edit>& edits,
                                int keepLines = 0, bool lfOnly = false) {
    std::vector<std::string> lines = SampleLines(sample);
    for (const Edit& e : edits) {
        if (static_cast<int>(lines.size()) < e.Where) lines.resize(e.Where);
        lines[e.Where - 1] = e.Text;
    }
    if (keepLines > 0 && static_cast<int>(lines.size()) > keepLines) lines.resize(keepLines);
    std::string out;
    for (const std::string& line : lines)
        out += line + (lfOnly ? "\n" : "\r\n");
    return out;
}

inline std::string Word16(uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// A PCBOARD.SYS record of a remote caller on COM1 at 19200 with ANSI,
// user record 2 and 300 minutes left, with the edits applied.
inline std::string PcboardRecord(const std::vector<Edit>& edits) {
    std::string rec(128, ' ');
    auto put = [&rec](int offset, const std::string& bytes) {
        rec.replace(offset, bytes.size(), bytes);
    };
    put(11, "Y");
    put(18, "19200");
    put(23, Word16(2));
    put(84, "ZELDA QUILL");
    put(109, Word16(300));
    put(125, "1");
    for (const Edit& e : edits)
        put(e.Where, e.Text);
    return rec;
}

// A USERS file of the given number of 400-byte records; the security
// levels of the first three are 10, 20 and 200.
inline std::string UsersFile(int records = 3) {
    const uint8_t levels[] = {10, 20, 200};
    std::string users;
    for (int i = 0; i < records; ++i) {
        std::string rec(400, ' ');
        rec[107] = static_cast<char>(i < 3 ? levels[i] : 1);
        users += rec;
    }
    return users;
}

} // namespace dropfixture
