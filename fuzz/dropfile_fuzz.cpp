// The eight drop-file readers through the real start-up. The first byte
// of the input picks the BBS type (bits 0 to 2, in the order of the table
// below) and whether the port is locked (bit 3); the rest is the drop
// file. For PCB, the first 128 bytes of the rest are PCBOARD.SYS and what
// follows is USERS.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "startup_support.h"

namespace {
struct Format {
    const char* type;
    const char* file;
};
constexpr Format kFormats[8] = {
    {"GAP", "DOOR.SYS"},      {"PCB", "PCBOARD.SYS"},   {"SF", "SFDOORS.DAT"},
    {"RBBS", "DORINFO1.DEF"}, {"WC", "CALLINFO.BBS"},   {"TRIBBS", "TRIBBS.SYS"},
    {"WWIV", "CHAIN.TXT"},    {"DOOR32", "DOOR32.SYS"},
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::PrepareStartUp();
    fuzz::EmptyScratchDirectory();
    fuzz::FakePlatform fakes;

    const Format& f = kFormats[data[0] & 7];
    const bool locked = (data[0] & 8) != 0;
    std::string_view rest = fuzz::Bytes(data + 1, size - 1);
    fuzz::WriteFile("door.cfg",
                    std::string(f.type) + "\r\n.\r\n\r\n\r\n" + (locked ? "19200\r\n" : "0\r\n"));
    if (data[0] % 8 == 1) {
        fuzz::WriteFile(f.file, rest.substr(0, 128));
        if (rest.size() > 128) fuzz::WriteFile("USERS", rest.substr(128));
    } else {
        fuzz::WriteFile(f.file, rest);
    }
    fuzz::RunStartUp({"door.cfg"});
    return 0;
}
