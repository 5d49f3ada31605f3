// The telnet input filter over any bytes from the caller's socket: one
// read gives the same data as the same bytes in two reads or byte by byte
// (the filter's state carries across reads), filtering in place gives the
// same as into another buffer, and data escaped for sending comes back
// out of the filter as it went in (a CR LF or CR NUL as the CR alone, as
// the standard-input line folds them, which is checked the same way).
// As the telnet server the filter gives the same data, and its answers
// are whole option commands, the same in any reads, at most one for each
// option command received.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/cr_fold.h"
#include "platform/line_telnet.h"

namespace {

std::string Filter(platform::TelnetFilter& f, std::string_view in) {
    std::string out(in.size(), '\0');
    std::size_t n = f.Filter(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                             reinterpret_cast<uint8_t*>(out.data()));
    FUZZ_CHECK(n <= in.size());
    out.resize(n);
    return out;
}

// The caller's Enter on standard input: CR LF and CR NUL folded to CR,
// fed in reads of the size given that come one right after the other.
std::string Folded(std::string_view data, std::size_t read) {
    platform::CrFold fold;
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += read) {
        std::string part(data.substr(at, read));
        part.resize(fold.Filter(reinterpret_cast<uint8_t*>(part.data()), part.size(), 0));
        out += part;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::Bytes(data, size);

    platform::TelnetFilter one;
    const std::string whole = Filter(one, bytes);

    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    platform::TelnetFilter two;
    std::string split = Filter(two, bytes.substr(0, cut));
    split += Filter(two, bytes.substr(cut));
    FUZZ_CHECK(split == whole, "two reads at " + std::to_string(cut) + ": " + fuzz::Show(bytes));

    platform::TelnetFilter each;
    std::string single;
    for (char c : bytes)
        single += Filter(each, std::string_view(&c, 1));
    FUZZ_CHECK(single == whole, "byte by byte: " + fuzz::Show(bytes));

    platform::TelnetFilter inPlace;
    std::string buf(bytes);
    auto* p = reinterpret_cast<uint8_t*>(buf.data());
    buf.resize(inPlace.Filter(p, buf.size(), p));
    FUZZ_CHECK(buf == whole, "in place: " + fuzz::Show(bytes));

    // The door as the server: the same data, answers of three bytes each
    // (IAC, WILL/WONT/DO/DONT, option), one at most per option command.
    platform::TelnetFilter server;
    server.StartNegotiating();
    FUZZ_CHECK(Filter(server, bytes) == whole, "negotiating: " + fuzz::Show(bytes));
    const std::string replies = server.TakeReplies();
    FUZZ_CHECK(replies.size() % 3 == 0, "broken answer: " + fuzz::Show(bytes));
    std::size_t commands = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 255 && data[i + 1] >= 251 && data[i + 1] <= 254) ++commands;
    FUZZ_CHECK(replies.size() / 3 <= commands, "more answers than options: " + fuzz::Show(bytes));
    for (std::size_t i = 0; i < replies.size(); i += 3)
        FUZZ_CHECK(static_cast<uint8_t>(replies[i]) == 255 &&
                       static_cast<uint8_t>(replies[i + 1]) >= 251 &&
                       static_cast<uint8_t>(replies[i + 1]) <= 254,
                   "not an option command: " + fuzz::Show(bytes));
    platform::TelnetFilter serverEach;
    serverEach.StartNegotiating();
    std::string eachReplies;
    for (char c : bytes) {
        Filter(serverEach, std::string_view(&c, 1));
        eachReplies += serverEach.TakeReplies();
    }
    FUZZ_CHECK(eachReplies == replies, "answers byte by byte: " + fuzz::Show(bytes));

    // On standard input the same bytes fold the same way in any reads.
    const std::string folded = Folded(bytes, size + 1);
    FUZZ_CHECK(Folded(bytes, 1) == folded, "folded byte by byte: " + fuzz::Show(bytes));
    if (cut > 0)
        FUZZ_CHECK(Folded(bytes, cut) == folded, "folded in reads of " + std::to_string(cut));

    // Escaped for the line, then received: the data again, Enter as on
    // standard input.
    std::string escaped(2 * size, '\0');
    escaped.resize(platform::TelnetEscape(data, size, reinterpret_cast<uint8_t*>(escaped.data())));
    platform::TelnetFilter back;
    FUZZ_CHECK(Filter(back, escaped) == folded, "escaped: " + fuzz::Show(bytes));
    return 0;
}
