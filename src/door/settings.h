// The settings of one run: built once at start-up by DoorStartUp
// (startup.h) from the command line, the configuration file, the drop
// file and the environment (which main reads once,
// platform::ReadEnvironment, and hands in). What
// the drop file tells of the caller goes to the session; the rest is here,
// and DoorStartUp returns it.
#pragma once
#include <cstdint>
#include <string>

#include "door/input.h"
#include "door/line_open.h"
#include "platform/environment.h"

struct Settings {
    platform::Environment Env; // as main read it
    // The command line: the configuration file (parameter 1), "/L" or the
    // nonstandard IRQ, checked only (parameter 2), the drop file or
    // directory (parameter 3, else PIPSTACK_DROP).
    std::string ConfigFile;
    bool LocalLogon = false;
    std::string Drop;
    // The configuration file: the BBS type (line 1, or the type the drop
    // file's name stands for), the drop directory (line 2), the locked
    // rate (line 5).
    std::string BbsType;
    std::string DropPath;
    int32_t LockedRate = 0;
    // The caller's character set (PIPSTACK_CHARSET).
    CharsetSetting Charset = CharsetSetting::Cp437;
    // The caller's line, chosen once when the drop file has been read.
    LineChoice Line;
    // The sysop's shell (Alt-D): COMSPEC, else SHELL, else /bin/sh.
    std::string ShellProgram;
};

// COMSPEC names the shell, else SHELL, else /bin/sh. The value is the
// path of the program itself; it is not handed to a shell to interpret.
std::string ShellProgramOf(const platform::Environment& env);
