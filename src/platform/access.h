// Who the door runs as and whether it may write a place, for the sysop's
// message when it may not.
#pragma once
#include <string>

namespace platform {

// The user and group this process acts as (the effective ones); a name is
// empty when the system has none for the number.
struct ProcessUser {
    std::string Name;
    unsigned Uid = 0;
    std::string Group;
    unsigned Gid = 0;
};
ProcessUser ThisProcessUser();

// Why this process may not write the entry at name (a DOS-style name, any
// letter case): for a directory, make and remove entries in it; for a
// file, read and write it. Empty when it may, or when there is no entry.
// The system's words ("Permission denied", "Read-only file system").
std::string WriteRefusal(const std::string& name);

// An entry's owner, group and permission bits as a sysop reads them:
// "root:root 0755" (numbers where a name is unknown); empty when there is
// no entry.
std::string OwnerAndMode(const std::string& name);

} // namespace platform
