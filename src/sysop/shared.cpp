/*
 * Helpers shared by the sysop commands. Fail and Misused print a message prefixed with the program
 * name to io.Err and return an exit code, so callers can return their result directly. Names come
 * in through NameArgument as code page 437 and go back out through ShownName as UTF-8.
 * ShownArgument makes any raw argument printable inside messages. The rest parse whole numbers
 * within a range, split options from positional arguments, and check for or read data files.
 */
#include "sysop/shared.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "platform/files.h"
#include "store/rules.h"
#include "util/helpers.h"
#include "values/cp437.h"
#include "values/utf8.h"

const char* const SysopProgram = "pipstack-sysop";

int Fail(SysopIo& io, std::string_view text, int code) {
    io.Err << SysopProgram << ": " << text << "\n";
    return code;
}

// The result is always SysopUsage, and the message points to --help.
int Misused(SysopIo& io, std::string_view command, std::string_view text) {
    io.Err << SysopProgram << ": " << command << ": " << text << " (see " << SysopProgram
           << " --help)\n";
    return SysopUsage;
}

// Each byte is mapped through Cp437Glyph, so the output has exactly one character per input byte.
std::string ShownName(std::string_view cp437) {
    std::string out;
    for (char c : cp437)
        AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(c)));
    return out;
}

// Undecodable or invalid sequences and C0, DEL and C1 control characters become U+FFFD, so an
// argument cannot put control characters into an error line.
std::string ShownArgument(std::string_view utf8) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        Utf8Char ch = DecodeUtf8(utf8.substr(at));
        const bool shown = ch.Is == Utf8Char::Kind::Whole && ch.Valid && ch.Code >= 32 &&
                           ch.Code != 127 && !(ch.Code >= 0x80 && ch.Code < 0xA0);
        if (shown)
            out.append(utf8.substr(at, ch.Length));
        else
            AppendUtf8(out, 0xFFFD);
        // A Short (cut-off) sequence ends the scan: the whole rest of the text becomes one U+FFFD.
        at += ch.Is == Utf8Char::Kind::Short ? utf8.size() - at : ch.Length;
    }
    return out;
}

// The checks run in this order: valid UTF-8, no control characters, present in code page 437, not
// empty, not too long, no blank at either end. For example, "Zoë" becomes 3 bytes, one per
// character.
std::string NameArgument(std::string_view utf8, std::string& error) {
    std::string cp437;
    for (std::size_t at = 0; at < utf8.size();) {
        Utf8Char ch = DecodeUtf8(utf8.substr(at));
        if (ch.Is != Utf8Char::Kind::Whole || !ch.Valid) {
            error = "the name is not UTF-8 text";
            return {};
        }
        at += ch.Length;
        const char32_t cp = ch.Code;
        if (cp < 32 || cp == 127 || (cp >= 0x80 && cp < 0xA0)) {
            error = "the name holds a control character";
            return {};
        }
        const uint8_t b = Cp437FromUnicode(cp);
        // A mapped byte below 32 or equal to 127 is refused, so a stored name never holds such a
        // byte.
        if (b < 32 || b == 127) {
            error = "the name holds a character code page 437 does not have";
            return {};
        }
        cp437 += static_cast<char>(b);
    }
    if (cp437.empty()) {
        error = "the name is empty";
        return {};
    }
    // The length is counted in code page 437 bytes, one per character, so the limit counts
    // characters, not UTF-8 bytes.
    if (cp437.size() > kNameCapacity) {
        error = "the name is longer than " + std::to_string(kNameCapacity) + " characters";
        return {};
    }
    if (cp437.front() == ' ' || cp437.back() == ' ') {
        error = "the name begins or ends with a blank";
        return {};
    }
    return cp437;
}

std::optional<int64_t> WholeArgument(std::string_view text, int64_t least, int64_t most,
                                     std::string& error) {
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    std::string s(text);
    // One optional leading minus followed by at least one digit: "-" alone, "+5", " 5" and "" all
    // fail, while "007" is accepted as 7.
    std::size_t digits = s.size() > 0 && s[0] == '-' ? 1 : 0;
    bool whole = s.size() > digits;
    for (std::size_t i = digits; i < s.size(); ++i)
        whole = whole && s[i] >= '0' && s[i] <= '9';
    if (!whole) {
        error = "\"" + ShownArgument(s) + "\" is not a whole number (" + range + ")";
        return std::nullopt;
    }
    // errno is cleared first because strtoll sets it only on failure; ERANGE catches values beyond
    // long long.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < least || v > most) {
        // s can be printed raw here because the check above left only digits and a minus sign in
        // it.
        error = s + " is out of range (" + range + ")";
        return std::nullopt;
    }
    return static_cast<int64_t>(v);
}

std::optional<int64_t> PointsArgument(std::string_view text, std::string& error) {
    return WholeArgument(text, 0, static_cast<int64_t>(kMostPoints), error);
}

bool ParsedArgs::Has(std::string_view name) const {
    return Value(name) != nullptr;
}

// A linear search returning the first match; ParseArgs never stores a name twice.
const std::string* ParsedArgs::Value(std::string_view name) const {
    for (const auto& [n, v] : Options)
        if (n == name) return &v;
    return nullptr;
}

bool ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flags, ParsedArgs& out, std::string& error) {
    auto among = [](const std::vector<std::string>& list, const std::string& a) {
        for (const std::string& x : list)
            if (x == a) return true;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        // "--" alone and "-x" count as positional arguments. Value options accept "--name=value"
        // or "--name value", while flags must stand bare, so "--json=x" is an unknown option.
        // "--balance=" gives an empty value, which is left for the caller's own checks.
        const bool option = a.size() > 2 && a.compare(0, 2, "--") == 0;
        if (!option) {
            out.Positional.push_back(a);
            continue;
        }
        if (std::size_t eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            if (!among(valueOptions, a)) {
                error = "unknown option " + ShownArgument(args[i]);
                return false;
            }
        } else if (among(valueOptions, a)) {
            if (i + 1 == args.size()) {
                error = a + " needs a value";
                return false;
            }
            value = args[++i];
        } else if (!among(flags, a)) {
            error = "unknown option " + ShownArgument(a);
            return false;
        }
        // An option given twice is refused, whether or not both values match.
        if (out.Has(a)) {
            error = a + " is given twice";
            return false;
        }
        out.Options.emplace_back(a, value);
    }
    return true;
}

bool NeedDataDirectory(SysopIo& io) {
    // DataDirectory is looked up relative to the current directory, which --dir sets.
    if (DirExists(DataDirectory)) return true;
    Fail(io, "no " + std::string(DataDirectory) + "/ directory in " +
                 ShownArgument(platform::CurrentDirectory()) +
                 ": not a door directory (give it with --dir)");
    return false;
}

bool NeedReadablePlayers(SysopIo& io) {
    // A missing player file passes; only one that exists and cannot be opened fails.
    if (!platform::PathExists(PlayerFileName) || platform::CanOpenForReading(PlayerFileName))
        return true;
    Fail(io, std::string("cannot read ") + PlayerFileName + ", so no top ten is built from it");
    return false;
}

// A missing file yields the defaults without writing anything; the same holds for the hall of fame
// below.
void ReadStatsForShow(StoreVisit& v) {
    if (platform::PathExists(StatsFileName))
        LoadStats(v);
    else
        StatsDefaults(v.Stats);
}

void ReadHallOfFameForShow(StoreVisit& v) {
    if (platform::PathExists(HallFameFileName))
        LoadHallOfFame(v);
    else
        HallOfFameDefaults(v.HallOfFame);
}
