// Reading DOS text files line by line, as the configuration and drop
// files are read: CR LF or LF line ends, free-format numbers; a Ctrl-Z
// ends the text, as DOS text files end.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

class TextReader {
  public:
    explicit TextReader(std::string content) : data_(std::move(content)) {
        data_.resize(std::min(data_.find('\x1a'), data_.size()));
    }
    bool AtEnd() const { return pos_ >= data_.size(); }
    // The rest of the current line (at most 255 characters kept); moves to
    // the next line. At the end of the file the text is empty.
    std::string ReadLine();
    // Skips blanks, tabs and line ends, reads a whole number with an
    // optional sign up to the next blank, tab or line end, then skips the
    // rest of its line. At the end of the file the number is 0. False when
    // the run is not a whole number or does not fit 32 bits signed.
    bool ReadNumber(int32_t& value);
    // Skips blanks, tabs and line ends as ReadNumber does and gives the run
    // up to the next blank, tab or line end, then skips the rest of its
    // line. At the end of the file the run is empty.
    std::string ReadWord();
    // Skips one line.
    void SkipLine() { ReadLine(); }
    // The run the last ReadNumber or ReadWord took, and the line (counted
    // from 1) it stood on: for telling which line did not hold a number.
    const std::string& LastRun() const { return run_; }
    int LastRunLine() const;

  private:
    std::string data_;
    std::size_t pos_ = 0;
    std::string run_;
    std::size_t runStart_ = 0;
};

// A whole number with an optional sign: the full text must be one, and
// its value must fit 32 bits signed.
bool ParseWholeNumber(std::string_view text, int32_t& value);
