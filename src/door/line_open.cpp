#include "door/line_open.h"

#include "door/com.h"
#include "door/door.h"

void OpenCallerLine() {
    ComOpen(Session.ComPort);
    if (Session.BaudRate != 0 && (!Com.PortOpen || ComDevice() == nullptr)) {
        ConsoleWriteLn("\xfe Unable to open the caller's line (COM" +
                       std::to_string(Session.ComPort) + ")!");
        EndProgram(0);
    }
}
