// Start-up: the command line, the configuration file, the local logon,
// the caller's line and the local screen.
#include "door/startup.h"

#include <string>

#include "door/com.h"
#include "door/dropfile.h"
#include "door/input.h"
#include "door/line_open.h"
#include "door/local.h"
#include "door/multitask.h"
#include "door/session.h"
#include "door/settings.h"
#include "door/state.h"
#include "door/status.h"
#include "door/sysop_keys.h"
#include "door/textfile.h"
#include "door/visit_log.h"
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

// The drop file or directory named for this visit: parameter 3, else
// PIPSTACK_DROP; empty when neither names one.
std::string DropSetting(const std::vector<std::string>& args, const platform::Environment& env) {
    if (args.size() >= 3 && !args[2].empty()) return args[2];
    return env.Drop;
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

// The configuration file, then the local logon or the drop file; the
// caller's line is chosen once the drop file is read.
void ReadConfiguration(Settings& s, const std::vector<std::string>& args,
                       const std::function<void()>& beforeCaller) {
    // A caller on standard input and output must not see the sysop's
    // messages: they go to the host's log instead.
    s.LocalLogon = args.size() >= 2 && UpperCaseText(args[1]) == "/L";
    if (!s.LocalLogon && LineSettingIsStandardOutput(s.Env.Line)) platform::ConsoleToSysopLog();
    if (args.empty()) StartUpFailure("\xfe ERROR: Config file name not specified on command line!");
    s.ConfigFile = args[0];
    const std::string& name = s.ConfigFile;
    std::string content;
    if (int rc = platform::ReadWhole(name, content); rc != 0) {
        NoteStartUpReason("configuration file " + name + ": " + DosErrorText(rc));
        StartUpFailure("\xfe ERROR: Unable to open file '" + name + "'!");
    }
    TextReader r(content);
    s.BbsType = r.ReadLine();
    s.DropPath = r.ReadLine();
    Session.DropPath = s.DropPath;
    r.ReadLine();
    r.ReadLine();
    if (!r.ReadNumber(s.LockedRate))
        StartUpFailure("\xfe Error in configuration file '" + name + "'!");
    Session.LockedRate = s.LockedRate;

    if (s.LocalLogon) {
        if (beforeCaller) beforeCaller();
        LocalLogon();
        s.Line = ChooseCallerLine(Session, s.Env.Line);
        return;
    }
    s.Drop = DropSetting(args, s.Env);
    if (!s.Drop.empty()) UseDropSetting(s.Drop, s.BbsType);
    if (Session.DropPath.empty() || Session.DropPath.back() != '\\') Session.DropPath += '\\';
    std::string type = UpperCaseText(s.BbsType);
    if (!ReadDropFileOfType(type))
        StartUpFailure("\xfe Error in configuration--invalid BBS type '" + type + "'!");
    s.Line = ChooseCallerLine(Session, s.Env.Line);
    // The drop file may have put the caller on standard output.
    bool callerOnStdout = LineIsStandardOutput(s.Line);
    if (callerOnStdout) platform::ConsoleToSysopLog();
    if (beforeCaller) beforeCaller();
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

std::string ShellProgramOf(const platform::Environment& env) {
    if (!env.Comspec.empty()) return env.Comspec;
    if (!env.Shell.empty()) return env.Shell;
    return "/bin/sh";
}

Settings DoorStartUp(const std::vector<std::string>& args, const platform::Environment& env,
                     const std::function<void()>& beforeCaller) {
    InstallSysopKeys(SysopCommand);
    Settings s;
    s.Env = env;
    DetectMultitasker();
    ReadConfiguration(s, args, beforeCaller);
    if (args.size() >= 2) {
        int32_t irq = ParameterNumber(args[1]);
        // Still checked, though the line device needs no IRQ.
        if (irq < 0 || irq > 15) StartUpFailure("\xfe ERROR: Invalid Nonstandard IRQ!");
    }
    if (!ParseCharsetSetting(env.Charset, s.Charset))
        StartUpFailure("\xfe ERROR: Invalid PIPSTACK_CHARSET setting '" + env.Charset + "'!");
    if (!SysopConsoleSettingIsValid(env.SysopConsole))
        StartUpFailure("\xfe ERROR: Invalid PIPSTACK_SYSOP_CONSOLE setting '" +
                       SafeText(env.SysopConsole, 40) + "'!");
    s.ShellProgram = ShellProgramOf(env);
    DoorState.ShellProgram = s.ShellProgram;
    OpenCallerLine(s.Line);
    Session.SysopConsole =
        ConsoleIsSysops(Session, s.Line, platform::TheKeyboard().Present(), env.SysopConsole);
    ComSetRate(Session.LockedRate != 0 ? Session.LockedRate : Session.BaudRate);
    DoorPrepareScreen();
    ChooseCallerCharset(s.Charset);
    return s;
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
    static_cast<DoorReset&>(DoorState) = {};
    InstallSysopKeys(SysopCommand);
}
