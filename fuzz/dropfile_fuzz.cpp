// The eight drop-file readers through the real start-up, in two modes
// that the top bit of the first input byte chooses; bits 0 to 2 pick the
// BBS type (in the order of fuzz::DropFormat).
//
// Described (top bit set): the rest of the input describes a valid drop
// file (drop_render.h: the fields, each line's end, blanks and words
// around the numbers, flags in near-miss spellings, junk after the
// fields, no final line end). The start-up must accept it, and the name,
// security level, minutes, ANSI flag, port, rate and node in the session
// must be what the description says; the format's pure parser must say
// the same.
//
// Raw (top bit clear; bit 3: the port is locked): the rest is the drop
// file as it is (for PCB, the first 128 bytes PCBOARD.SYS, the rest
// USERS). The start-up must end exactly when the pure parser rejects the
// file, and otherwise fill the session with what the parser read.
#include <string>
#include <string_view>

#include "door/dropfile.h"
#include "door/session.h"
#include "drop_render.h"
#include "fuzz_support.h"
#include "startup_support.h"

namespace {

using fuzz::DropFormat;

// On the socket line the caller is remote: a rate of 0 becomes the
// locked rate, else 38400.
DropInfo OnSocket(DropInfo d, int32_t locked) {
    if (d.BaudRate == 0) d.BaudRate = locked != 0 ? locked : 38400;
    return d;
}

void WriteDropFiles(DropFormat format, std::string_view file, std::string_view users, bool locked) {
    const auto& names = fuzz::NamesOf(format);
    fuzz::WriteFile("door.cfg", std::string(names.Type) + "\r\n.\r\n\r\n\r\n" +
                                    (locked ? "19200\r\n" : "0\r\n"));
    fuzz::WriteFile(names.File, file);
    if (format == DropFormat::Pcb) fuzz::WriteFile("USERS", users);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::PrepareStartUp();
    fuzz::EmptyScratchDirectory();
    fuzz::FakePlatform fakes;

    const auto format = static_cast<DropFormat>(data[0] & 7);
    const bool described = (data[0] & 0x80) != 0;
    const bool locked = !described && (data[0] & 8) != 0;
    std::string file, users;
    DropInfo want;
    if (described) {
        fuzz::InputReader in(data + 1, size - 1);
        fuzz::DropDescription d = fuzz::DescribeDropFile(in, format);
        file = d.File;
        users = d.Users;
        want = d.Want;
    } else {
        std::string_view rest = fuzz::Bytes(data + 1, size - 1);
        file = rest;
        if (format == DropFormat::Pcb) {
            file = rest.substr(0, PcboardSysBytes);
            users = rest.size() > PcboardSysBytes ? rest.substr(PcboardSysBytes) : "";
        }
    }
    WriteDropFiles(format, file, users, locked);
    const fuzz::PureParse parsed = fuzz::ParseDropBytes(format, file, users);
    const std::string shown = fuzz::Show(file);

    fuzz::StartUpOutcome out = fuzz::StartUp({"door.cfg"}, fuzz::LineEnvironment());
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    if (described) {
        FUZZ_CHECK(parsed.Ok, "the parser refuses a valid file: " + shown);
        FUZZ_CHECK(!out.Ended, "the start-up refuses a valid file: " + fuzz::Show(out.Console) +
                                   " for " + shown);
        fuzz::CheckDropInfo(fuzz::AsSession(parsed.Info, format), want, "parser on " + shown);
        fuzz::CheckDropInfo(fuzz::SessionDropInfo(), OnSocket(want, 0), "session from " + shown);
    } else {
        FUZZ_CHECK(out.Ended == !parsed.Ok, std::string("the start-up ") +
                                                (out.Ended ? "refuses" : "accepts") +
                                                " a file the parser " +
                                                (parsed.Ok ? "accepts: " : "refuses: ") + shown);
        if (!out.Ended)
            fuzz::CheckDropInfo(fuzz::SessionDropInfo(),
                                OnSocket(fuzz::AsSession(parsed.Info, format), locked ? 19200 : 0),
                                "session from " + shown);
    }
    fuzz::FinishStartUp();
    return 0;
}
