/*
 * Reads a text held in memory by lines or by runs between blanks, tabs and line ends, moving one
 * read position forward. ReadNumber and ReadWord record each run they take and where it began, so
 * LastRun and LastRunLine can tell which line held a bad value.
 */
#include "door/textfile.h"

namespace {
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
} // namespace

std::string TextReader::ReadLine() {
    std::size_t start = pos_;
    while (pos_ < data_.size() && !IsLineEnd(data_[pos_]))
        ++pos_;
    std::string line = data_.substr(start, pos_ - start);
    // CR LF, a lone CR or a lone LF each end one line: "ab\r\ncd" gives "ab" and leaves the
    // position at 'c'.
    if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    // The line is cut only after the position has moved past it, so characters beyond 255 are
    // dropped rather than read by the next call.
    if (line.size() > 255) line.resize(255);
    return line;
}

bool TextReader::ReadNumber(int32_t& value) {
    while (pos_ < data_.size() &&
           (data_[pos_] == ' ' || data_[pos_] == '\t' || IsLineEnd(data_[pos_])))
        ++pos_;
    // At the end nothing is recorded, so LastRun keeps the previous run.
    if (pos_ >= data_.size()) {
        value = 0;
        return true;
    }
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != '\t' &&
           !IsLineEnd(data_[pos_]))
        ++pos_;
    runStart_ = start;
    run_ = data_.substr(start, pos_ - start);
    bool ok = ParseWholeNumber(run_, value);
    ReadLine();
    return ok;
}

std::string TextReader::ReadWord() {
    while (pos_ < data_.size() &&
           (data_[pos_] == ' ' || data_[pos_] == '\t' || IsLineEnd(data_[pos_])))
        ++pos_;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != '\t' &&
           !IsLineEnd(data_[pos_]))
        ++pos_;
    std::string word = data_.substr(start, pos_ - start);
    runStart_ = start;
    run_ = word;
    if (start < data_.size()) ReadLine();
    return word;
}

int TextReader::LastRunLine() const {
    // Line ends as ReadLine takes them: CR LF, a lone CR or a lone LF.
    int line = 1;
    for (std::size_t i = 0; i < runStart_ && i < data_.size(); ++i)
        if (data_[i] == '\n' || (data_[i] == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n')))
            ++line;
    return line;
}

bool ParseWholeNumber(std::string_view text, int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return false;
    // The number is read into a 32-bit signed value: one that does not fit
    // is not taken (and not wrapped).
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}
