/*
 * Reports which user and group the process acts as, why it may not write a path, and who owns that
 * path, for the sysop's messages. User and group names come from the system's databases; when a
 * number has no name, the result is empty, or the bare number in OwnerAndMode. Each path goes
 * through HostPath first, so a DOS-style name finds its entry in any letter case.
 */
#include "platform/access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {
std::string UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw != nullptr ? pw->pw_name : "";
}

std::string GroupName(gid_t gid) {
    const group* gr = ::getgrgid(gid);
    return gr != nullptr ? gr->gr_name : "";
}
} // namespace

ProcessUser ThisProcessUser() {
    ProcessUser u;
    u.Uid = ::geteuid();
    u.Gid = ::getegid();
    u.Name = UserName(u.Uid);
    u.Group = GroupName(u.Gid);
    return u;
}

std::string WriteRefusal(const std::string& name) {
    const std::string host = HostPath(name);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return "";
    // A directory needs write and search permission to add or remove entries in it; a file needs
    // read and write.
    int mode = S_ISDIR(st.st_mode) ? (W_OK | X_OK) : (R_OK | W_OK);
    // AT_EACCESS checks with the effective ids that ThisProcessUser reports; on refusal, errno
    // gives the system's words.
    if (::faccessat(AT_FDCWD, host.c_str(), mode, AT_EACCESS) == 0) return "";
    return std::strerror(errno);
}

std::string OwnerAndMode(const std::string& name) {
    struct stat st;
    if (::stat(HostPath(name).c_str(), &st) != 0) return "";
    std::string owner = UserName(st.st_uid), group = GroupName(st.st_gid);
    if (owner.empty()) owner = std::to_string(st.st_uid);
    if (group.empty()) group = std::to_string(st.st_gid);
    char mode[8];
    // Only the low twelve bits (permissions plus setuid, setgid and sticky), in four octal digits:
    // a plain 0755 directory prints "0755".
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return owner + ":" + group + " " + mode;
}

} // namespace platform
