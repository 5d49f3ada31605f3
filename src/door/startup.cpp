// Start-up: the command line, the configuration file, the local logon,
// the caller's line and the local screen.
#include "door/startup.h"

#include <cstdlib>
#include <string>

#include "door/com.h"
#include "door/dropfile.h"
#include "door/input.h"
#include "door/line_open.h"
#include "door/local.h"
#include "door/multitask.h"
#include "door/session.h"
#include "door/state.h"
#include "door/status.h"
#include "door/sysop_keys.h"
#include "door/textfile.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {
// Pascal's Val for parameter 2: a number with an optional sign, else 0.
int32_t ParameterNumber(const std::string& text) {
    int32_t v = 0;
    return ParseWholeNumber(text, v) ? v : 0;
}

void LocalLogon() {
    Session.LocalLogon = true;
    ConsoleWriteLn("\xfe Local Logon");
    auto& kb = platform::TheKeyboard();
    do {
        ConsoleWrite("\xfe Please enter your name: ");
        std::string name;
        if (!kb.ReadLine(name, 255)) {
            ConsoleWriteLn("");
            EndProgram(0);
        }
        Session.UserName = CallerName(name);
    } while (Session.UserName.empty());
}

const char* LineSetting() {
    const char* line = std::getenv("PIPSTACK_LINE");
    return line ? line : "";
}

// The drop file or directory named for this visit: parameter 3, else
// PIPSTACK_DROP; empty when neither names one.
std::string DropSetting(const std::vector<std::string>& args) {
    if (args.size() >= 3 && !args[2].empty()) return args[2];
    const char* drop = std::getenv("PIPSTACK_DROP");
    return drop ? drop : "";
}

void UseDropSetting(const std::string& drop, std::string& bbsType) {
    if (platform::IsDirectory(drop)) {
        Session.DropPath = drop;
        return;
    }
    auto slash = drop.find_last_of("/\\");
    Session.DropPath = slash == std::string::npos ? "." : drop.substr(0, slash + 1);
    Session.DropFileName = slash == std::string::npos ? drop : drop.substr(slash + 1);
    if (bbsType.empty()) bbsType = BbsTypeOfDropFile(Session.DropFileName);
}

// A remote caller's character set. auto asks the terminal, unless the
// drop file says it has no ANSI (it could not answer, and would show the
// question).
void ChooseCallerCharset(CharsetSetting setting) {
    if (Session.BaudRate == 0) return;
    bool utf8 = setting == CharsetSetting::Utf8 ||
                (setting == CharsetSetting::Auto && Session.AnsiEnabled && DetectUtf8Terminal());
    ComSetCharset(utf8 ? CallerCharset::Utf8 : CallerCharset::Cp437);
}

void ReadConfiguration(const std::vector<std::string>& args) {
    // A caller on standard input and output must not see the sysop's
    // messages: they go to the host's log instead.
    bool localLogon = args.size() >= 2 && UpperCaseText(args[1]) == "/L";
    if (!localLogon && LineIsStandardOutput(ChooseCallerLine(DoorSession{}, LineSetting())))
        platform::ConsoleToSysopLog();
    if (args.empty()) StartUpFailure("\xfe ERROR: Config file name not specified on command line!");
    const std::string& name = args[0];
    std::string content;
    if (platform::ReadWhole(name, content) != 0)
        StartUpFailure("\xfe ERROR: Unable to open file '" + name + "'!");
    TextReader r(content);
    std::string bbsType = r.ReadLine();
    Session.DropPath = r.ReadLine();
    r.ReadLine();
    r.ReadLine();
    int32_t locked = 0;
    if (!r.ReadNumber(locked)) StartUpFailure("\xfe Error in configuration file '" + name + "'!");
    Session.LockedRate = locked;

    if (args.size() >= 2 && UpperCaseText(args[1]) == "/L") {
        LocalLogon();
        return;
    }
    if (std::string drop = DropSetting(args); !drop.empty()) UseDropSetting(drop, bbsType);
    if (Session.DropPath.empty() || Session.DropPath.back() != '\\') Session.DropPath += '\\';
    std::string type = UpperCaseText(bbsType);
    if (!ReadDropFileOfType(type))
        StartUpFailure("\xfe Error in configuration--invalid BBS type '" + type + "'!");
    // The drop file may have put the caller on standard output.
    bool callerOnStdout = LineIsStandardOutput(ChooseCallerLine(Session, LineSetting()));
    if (callerOnStdout) platform::ConsoleToSysopLog();
    if (Session.LockedRate != 0) {
        std::string text = "\xfe Serial port locked at: " + std::to_string(Session.LockedRate);
        // On standard input and output the console is the caller's: the
        // note stays on the sysop's local screen.
        if (callerOnStdout)
            LocalWriteLn(text);
        else
            ConsoleWriteLn(text);
    }
}
} // namespace

void DoorStartUp(const std::vector<std::string>& args) {
    InstallSysopKeys(SysopCommand);
    DetectMultitasker();
    ReadConfiguration(args);
    if (args.size() >= 2) {
        int32_t irq = ParameterNumber(args[1]);
        // Still checked, though the line device needs no IRQ.
        if (irq < 0 || irq > 15) StartUpFailure("\xfe ERROR: Invalid Nonstandard IRQ!");
    }
    const char* charsetText = std::getenv("PIPSTACK_CHARSET");
    CharsetSetting charset = CharsetSetting::Cp437;
    if (!ParseCharsetSetting(charsetText ? charsetText : "", charset))
        StartUpFailure("\xfe ERROR: Invalid PIPSTACK_CHARSET setting '" + std::string(charsetText) +
                       "'!");
    LineChoice line = OpenCallerLine();
    const char* claim = std::getenv("PIPSTACK_SYSOP_CONSOLE");
    Session.SysopConsole =
        ConsoleIsSysops(Session, line, platform::TheKeyboard().Present(), claim ? claim : "");
    ComSetRate(Session.LockedRate != 0 ? Session.LockedRate : Session.BaudRate);
    DoorPrepareScreen();
    ChooseCallerCharset(charset);
}

void DoorPrepareScreen() {
    platform::DateTime t = platform::TheClock().Now();
    Session.StartHour = static_cast<uint16_t>(t.Hour);
    Session.StartMinute = static_cast<uint16_t>(t.Minute);
    Session.StartSecond = static_cast<uint16_t>(t.Second);
    auto& scr = platform::TheScreen();
    SetCurrentAttr(7);
    scr.SetWindow(1, 25);
    scr.ClearWindow(7);
    scr.SetWindow(1, 23);
    DrawStatusLine(StatusRows::Clear);
}

void ResetDoorState() {
    DoorState = {};
    InstallSysopKeys(SysopCommand);
}
