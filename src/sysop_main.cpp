// pipstack-sysop: the maintenance program's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/linux.h"
#include "sysop/command.h"

int main(int argc, char** argv) {
    // No caller, no line, no screen: the clock, the sysop's notes and the
    // signals (see InstallMaintenancePlatform).
    platform::InstallMaintenancePlatform(platform::ReadEnvironment());
    SysopIo io{std::cout, std::cerr};
    int code = RunSysop(std::vector<std::string>(argv + 1, argv + argc), io);
    std::cout.flush();
    return code;
}
