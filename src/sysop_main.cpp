// pipstack-sysop: the maintenance program's entry point.
#include <iostream>
#include <string>
#include <vector>

#include "sysop/command.h"

int main(int argc, char** argv) {
    SysopIo io{std::cout, std::cerr};
    int code = RunSysop(std::vector<std::string>(argv + 1, argv + argc), io);
    std::cout.flush();
    return code;
}
