// Before a caller is asked or shown anything: may the door write its
// files here? A door that may not would fail in the middle of the visit;
// the sysop is told instead what to change, once.
#include <string>
#include <vector>

#include "door/session.h"
#include "door/visit_log.h"
#include "flow/flow.h"
#include "platform/access.h"
#include "platform/files.h"
#include "screens/screens.h"
#include "util/helpers.h"

namespace {

struct Refusal {
    std::string Path; // as shown: absolute
    std::string Why;  // the system's words, the owner and the mode
};

std::string Shown(const std::string& dir, const std::string& name) {
    return name == "." ? dir : dir + "/" + name;
}

void Check(std::vector<Refusal>& found, const std::string& dir, const std::string& name) {
    std::string why = platform::WriteRefusal(name);
    if (!why.empty())
        found.push_back({Shown(dir, platform::HostPath(name)),
                         why + " (" + platform::OwnerAndMode(name) + ")"});
}

std::string UserText(const platform::ProcessUser& u) {
    std::string user = u.Name.empty() ? "uid " + std::to_string(u.Uid)
                                      : u.Name + " (uid " + std::to_string(u.Uid) + ")";
    std::string group = u.Group.empty() ? "gid " + std::to_string(u.Gid)
                                        : u.Group + " (gid " + std::to_string(u.Gid) + ")";
    return "user " + user + ", group " + group;
}

} // namespace

void CheckDoorDirectory() {
    const std::string dir = platform::CurrentDirectory();
    std::vector<Refusal> found;
    // The door's directory: data/ is made there when missing, and the
    // bulletin is replaced there (written aside, then renamed).
    Check(found, dir, ".");
    // data/ and every file in it: the door writes, appends to or locks
    // each of them. Something else in the way of data/ is told when the
    // door makes the directory.
    if (platform::IsDirectory(DataDirectory)) {
        Check(found, dir, DataDirectory);
        const std::string host = platform::HostPath(DataDirectory);
        for (const std::string& entry : platform::HostDirectoryEntries(host)) {
            std::string name = host + "/" + entry;
            if (!platform::IsDirectory(name) && !platform::IsSymbolicLink(name))
                Check(found, dir, name);
        }
    }
    if (found.empty()) return;

    const platform::ProcessUser user = platform::ThisProcessUser();
    const std::string group = user.Group.empty() ? std::to_string(user.Gid) : user.Group;
    std::string text = "\xfe ERROR: " + std::string(ProgramName) + " may not write its files in " +
                       dir + "\r\n  (it makes and writes " + DataDirectory + "/ and " +
                       BulletinFileName + " there), running as " + UserText(user) + ":\r\n";
    for (const Refusal& r : found)
        text += "    " + r.Path + ": " + r.Why + "\r\n";
    text += "  Let the door's user write there, for example as root:\r\n"
            "    chgrp -R " + group + " " + dir + " && chmod -R g+rwX " + dir + "\r\n"
            "  or start the door as the user that owns the directory.";
    NoteStartUpReason("may not write " + found.front().Path + ": " + found.front().Why);
    StartUpFailure(text, platform::DosAccessDenied);
}
