// Which drop file the door reads: the BBS type of the configuration, its
// drop directory, the drop file or directory given as parameter 3 or
// PIPSTACK_DROP, DORINFO1.DEF or else the only DORINFOn.DEF, and names in
// any letter case. The input builds a door directory: two drop
// directories holding files whose names (drop-file names in any letter
// case, other names) and contents (a valid file of the format the name
// stands for, drop_render.h) it chooses, the configuration's type and
// directory, and parameter 3 and PIPSTACK_DROP (absent, a directory, a
// file, in any spelling).
//
// The oracle below is the documented rule, written apart from the door:
// parameter 3, else PIPSTACK_DROP, names the drop directory or the drop
// file itself (read whatever its name; an empty type is taken from that
// name); else line 2 names the directory. In a directory the type's name
// is looked for as spelled, else in any letter case (the first in byte
// order), and for RBBS the one DORINFOn.DEF when there is exactly one. A
// named file is that file in any letter case, and nothing else. The door
// must read the file the rule picks, as that type, and fill the session
// with what the format's parser reads from it; or fail as the rule says
// (an unknown type, a file not found, a file of another format).
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/dropfile.h"
#include "door/session.h"
#include "drop_render.h"
#include "fuzz_support.h"
#include "startup_support.h"

namespace {

using fuzz::DropFormat;
namespace fs = std::filesystem;

const char* const kDirs[2] = {"drop", "node2"};
// The names files are given (letter case chosen apart).
const char* const kNames[16] = {
    "DOOR.SYS",     "DOOR32.SYS",    "CHAIN.TXT",     "CALLINFO.BBS", "SFDOORS.DAT", "TRIBBS.SYS",
    "PCBOARD.SYS",  "DORINFO1.DEF",  "DORINFO2.DEF",  "DORINFO12.DEF", "DORINFO0.DEF",
    "DORINFO.DEF",  "DORINFOX.DEF",  "visit.drop",    "users.bak",    "DORINFO1.DEFX"};

using fuzz::Upper;

std::string Cased(std::string s, uint8_t bits) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char& c = s[i];
        bool flip = (bits >> (i % 8)) & 1;
        if (flip && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (flip && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool SameAnyCase(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

bool IsDorinfoN(const std::string& name) {
    std::string u = Upper(name);
    if (u.size() <= 11 || u.rfind("DORINFO", 0) != 0 || u.substr(u.size() - 4) != ".DEF")
        return false;
    std::string n = u.substr(7, u.size() - 11);
    return std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The format a name stands for; -1 for none.
int FormatOfName(const std::string& name) {
    static const std::map<std::string, DropFormat> kOf = {
        {"DOOR.SYS", DropFormat::Gap},       {"DOOR32.SYS", DropFormat::Door32},
        {"CHAIN.TXT", DropFormat::Wwiv},     {"CALLINFO.BBS", DropFormat::Wc},
        {"SFDOORS.DAT", DropFormat::Sf},     {"TRIBBS.SYS", DropFormat::Tribbs},
        {"PCBOARD.SYS", DropFormat::Pcb}};
    auto it = kOf.find(Upper(name));
    if (it != kOf.end()) return static_cast<int>(it->second);
    return IsDorinfoN(name) ? static_cast<int>(DropFormat::Rbbs) : -1;
}

int FormatOfType(const std::string& type) {
    for (int f = 0; f < 8; ++f)
        if (Upper(type) == fuzz::NamesOf(static_cast<DropFormat>(f)).Type) return f;
    return -1;
}

// The name each type's file is looked for by, as spelled.
const char* const kLookup[8] = {"door.sys",     "pcboard.sys", "sfdoors.dat", "dorinfo1.def",
                                "callinfo.bbs", "tribbs.sys",  "CHAIN.TXT",   "door32.sys"};

// The door directory as the input built it: directory -> name -> bytes.
using Tree = std::map<std::string, std::map<std::string, std::string>>;

// A directory named in any letter case, "." the door directory itself.
std::string DirOf(const Tree& tree, std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    if (path.empty() || path == ".") return ".";
    for (const auto& [dir, files] : tree)
        if (SameAnyCase(dir, path)) return dir;
    return {};
}

// A name in a directory: as spelled, else in any letter case, the first
// in byte order. Empty when there is none.
std::string FindName(const Tree& tree, const std::string& dir, const std::string& name) {
    auto d = tree.find(dir);
    if (d == tree.end()) return {};
    if (d->second.count(name)) return name;
    for (const auto& [entry, bytes] : d->second) // in byte order
        if (SameAnyCase(entry, name)) return entry;
    return {};
}

struct Pick {
    std::string Failure; // a start-up failure due (a part of its message)
    std::string Dir, File;
    int Format = -1;
};

Pick Oracle(const Tree& tree, const std::string& type, const std::string& dropPath,
            const std::string& drop) {
    Pick p;
    std::string t = type, dir = DirOf(tree, dropPath), named;
    bool inDirectory = true;
    if (!drop.empty()) {
        std::string asDir = DirOf(tree, drop);
        bool isDir = !asDir.empty() && drop.find_first_not_of("/\\") != std::string::npos;
        if (isDir) {
            dir = asDir;
        } else {
            std::size_t slash = drop.find_last_of("/\\");
            dir = slash == std::string::npos ? "." : DirOf(tree, drop.substr(0, slash + 1));
            named = slash == std::string::npos ? drop : drop.substr(slash + 1);
            inDirectory = named.empty();
            if (t.empty() && FormatOfName(named) >= 0)
                t = fuzz::NamesOf(static_cast<DropFormat>(FormatOfName(named))).Type;
        }
    }
    p.Format = FormatOfType(t);
    if (p.Format < 0) {
        p.Failure = "invalid BBS type '" + Upper(t) + "'!";
        return p;
    }
    p.Dir = dir;
    if (!inDirectory) {
        p.File = dir.empty() ? "" : FindName(tree, dir, named);
    } else if (!dir.empty()) {
        p.File = FindName(tree, dir, kLookup[p.Format]);
        if (p.File.empty() && p.Format == static_cast<int>(DropFormat::Rbbs)) {
            std::vector<std::string> found;
            for (const auto& [entry, bytes] : tree.at(dir))
                if (IsDorinfoN(entry)) found.push_back(entry);
            if (found.size() == 1) p.File = found[0];
        }
    }
    if (p.File.empty()) p.Failure = " not found!";
    return p;
}

// A drop setting as the input spells it: a directory or a file in one.
std::string DropText(fuzz::InputReader& in) {
    uint8_t c = in.Byte();
    std::string dir = Cased(kDirs[(c >> 3) & 1], in.Byte());
    switch (c % 8) {
    case 0: return {};
    case 1: return dir;
    case 2: return dir + "/";
    case 3: return dir + "\\";
    case 4: return "nowhere/" + Cased(kNames[in.Byte() % 16], in.Byte());
    default:
        return dir + ((c & 0x10) ? "\\" : "/") + Cased(kNames[in.Byte() % 16], in.Byte());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::PrepareStartUp();
    fuzz::EmptyScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);

    // The configuration: the type (in any case, empty, or unknown) and
    // line 2.
    uint8_t t = in.Byte();
    std::string type = t % 10 < 8 ? Cased(fuzz::NamesOf(static_cast<DropFormat>(t % 10)).Type, in.Byte())
                       : t % 10 == 8 ? ""
                                     : "NONE";
    uint8_t l2 = in.Byte();
    std::string line2 = l2 % 3 == 2 ? "nowhere" : Cased(kDirs[l2 % 2], in.Byte());
    // Parameter 3 and PIPSTACK_DROP.
    uint8_t how = in.Byte();
    std::string param3 = (how & 1) ? DropText(in) : "";
    platform::Environment env = fuzz::LineEnvironment();
    env.Drop = (how & 2) ? DropText(in) : "";

    // The files of the two drop directories.
    Tree tree;
    tree["drop"];
    tree["node2"];
    std::map<std::string, fuzz::DropDescription> described; // by path
    const int files = in.Byte() % 9;
    for (int i = 0; i < files; ++i) {
        std::string dir = kDirs[in.Byte() & 1];
        std::string name = Cased(kNames[in.Byte() % 16], in.Byte());
        int f = FormatOfName(name);
        fuzz::DropDescription d =
            fuzz::DescribeDropFile(in, f >= 0 ? static_cast<DropFormat>(f) : DropFormat::Gap);
        tree[dir][name] = d.File;
        if (f == static_cast<int>(DropFormat::Pcb)) tree[dir][name[0] == 'P' ? "USERS" : "users"] = d.Users;
    }
    for (const auto& [dir, entries] : tree) {
        fs::create_directory(dir);
        for (const auto& [name, bytes] : entries)
            fuzz::WriteFile(dir + "/" + name, bytes);
    }
    fuzz::WriteFile("door.cfg", type + "\r\n" + line2 + "\r\n\r\n\r\n0\r\n");

    std::vector<std::string> args{"door.cfg", "0"};
    if (how & 1) args.push_back(param3);
    const std::string drop = !param3.empty() ? param3 : env.Drop;
    Pick pick = Oracle(tree, type, line2, drop);
    // PCBoard's user file is USERS of the drop directory, in any case.
    std::string users;
    if (pick.Failure.empty() && pick.Format == static_cast<int>(DropFormat::Pcb)) {
        users = FindName(tree, pick.Dir, "users");
        if (users.empty()) pick.Failure = "USERS not found!";
    }

    const std::string what = "type " + fuzz::Show(type) + ", line 2 " + line2 + ", drop " +
                             fuzz::Show(drop) + (how & 1 ? " (parameter 3)" : "") + ", picked " +
                             pick.Dir + "/" + pick.File;
    fuzz::StartUpOutcome out = fuzz::StartUp(args, env);
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    if (!pick.Failure.empty()) {
        FUZZ_CHECK(out.Ended && out.Console.find(pick.Failure) != std::string::npos,
                   what + ": the rule fails with \"" + pick.Failure + "\", the door says " +
                       (out.Ended ? fuzz::Show(out.Console) : "nothing and reads " + Session.UserName));
    } else {
        // What the format's parser reads from the file the rule picked.
        const std::string& bytes = tree.at(pick.Dir).at(pick.File);
        const auto format = static_cast<DropFormat>(pick.Format);
        const fuzz::PureParse parse = fuzz::ParseDropBytes(
            format, bytes, users.empty() ? std::string_view() : tree.at(pick.Dir).at(users));
        if (!parse.Ok) {
            // Named by the file the rule picked (or PCBoard's user file).
            const bool named = out.Console.find(pick.File) != std::string::npos ||
                               (!users.empty() && out.Console.find(users) != std::string::npos);
            FUZZ_CHECK(out.Ended && out.Console.find("ERROR") != std::string::npos && named,
                       what + ": a file the type cannot read, the door says " +
                           (out.Ended ? fuzz::Show(out.Console) : "nothing"));
        } else {
            FUZZ_CHECK(!out.Ended, what + ": refused with " + fuzz::Show(out.Console));
            DropInfo want = fuzz::AsSession(parse.Info, format);
            if (want.BaudRate == 0) want.BaudRate = 38400; // the caller is on the socket
            fuzz::CheckDropInfo(fuzz::SessionDropInfo(), want, what);
        }
    }
    fuzz::FinishStartUp();
    return 0;
}
