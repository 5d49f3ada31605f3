// The configuration file and the command line through the real start-up:
// the first byte of the input picks the second parameter (none, a local
// logon, an interrupt line good or bad), the rest is the configuration
// file. Every drop file is there in the current directory.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup_support.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void PlaceDropFiles() {
    namespace fs = std::filesystem;
    // The test fixtures of the seven text formats, and a PCBoard record
    // (user 1, 19200 on COM1, ANSI) with its user file.
    for (const auto& e : fs::directory_iterator(PIPSTACK_SOURCE_DIR "/tests/fixtures/drop"))
        fuzz::WriteFile(e.path().filename().string(), ReadFile(e.path().string()));
    std::string rec(128, ' ');
    rec.replace(11, 1, "Y");
    rec.replace(18, 5, "19200");
    rec[23] = 1;
    rec[24] = 0;
    rec.replace(84, 11, "ZELDA QUILL");
    rec[109] = 44;
    rec[110] = 1;
    rec[125] = '1';
    fuzz::WriteFile("PCBOARD.SYS", rec);
    std::string user(400, ' ');
    user[107] = 20;
    fuzz::WriteFile("USERS", user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool placed = [] {
        fuzz::PrepareStartUp();
        PlaceDropFiles();
        return true;
    }();
    (void)placed;
    if (size == 0) return 0;
    fuzz::FakePlatform fakes;
    fakes.keys.Type("Fuzz Caller\r"); // the name at a local logon

    static const char* const kSecond[8] = {nullptr, "/L", "/l", "3", "15", "16", "-1", "x"};
    std::vector<std::string> args{"door.cfg"};
    if (const char* second = kSecond[data[0] & 7]) args.push_back(second);
    fuzz::WriteFile("door.cfg", fuzz::Bytes(data + 1, size - 1));
    fuzz::RunStartUp(args);
    return 0;
}
