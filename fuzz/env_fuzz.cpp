// The environment settings through the real path: the input sets the
// process's variables (PIPSTACK_LINE, PIPSTACK_CHARSET,
// PIPSTACK_SYSOP_CONSOLE, PIPSTACK_DROP, COMSPEC, SHELL and the test
// hooks) to values valid and not, in their spellings, unset or empty;
// platform::ReadEnvironment reads them and DoorStartUp starts the door on
// them with a local or a remote drop file.
//
// The properties: ReadEnvironment gives each variable exactly as set (an
// unset one empty); a start-up on valid settings goes on with the
// documented setting (the caller's line of the kind, descriptor and
// negotiation PIPSTACK_LINE names, the character set, whose console it
// is, the shell); an invalid setting ends the start-up with its own
// message, never with another setting silently taken.
//
// Standard input and output are a socket of the target's own (a caller
// on "stdio" or "telnet" is that socket; libFuzzer writes to standard
// error).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "door/com.h"
#include "door/session.h"
#include "door/settings.h"
#include "fuzz_support.h"
#include "platform/environment.h"
#include "startup_support.h"

namespace {

int gStdioPeer = -1;
int gPipe[2] = {-1, -1}; // an open descriptor that is not a socket

void Prepare() {
    if (gStdioPeer >= 0) return;
    fuzz::PrepareStartUp();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0 || ::pipe(gPipe) != 0)
        fuzz::Fail(__FILE__, __LINE__, "socketpair", "");
    ::dup2(fds[0], 0);
    ::dup2(fds[0], 1);
    ::close(fds[0]);
    gStdioPeer = fds[1];
}

void Drain(int fd) {
    char buf[4096];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

// A variable the input sets from a list of values (the last choices:
// unset, and any text of the input).
struct Variable {
    explicit Variable(const char* name) : Name(name) {}
    const char* Name;
    bool Set = false;
    std::string Value;
};

// Any text of the input is made a name that reaches no device or file
// outside the scratch directory (prefix: "nowhere/" for a drop).
void Choose(fuzz::InputReader& in, Variable& v, const std::vector<std::string>& values,
            const std::string& prefix = "") {
    uint8_t c = in.Byte();
    std::size_t n = values.size();
    if (c % (n + 2) == n) {
        v.Set = false;
        v.Value.clear();
        ::unsetenv(v.Name);
        return;
    }
    if (c % (n + 2) < n) {
        v.Value = values[c % (n + 2)];
    } else {
        v.Value = in.Field8();
        v.Value = v.Value.substr(0, v.Value.find('\0')); // the environment holds no NUL
        if (!prefix.empty()) {
            std::replace(v.Value.begin(), v.Value.end(), '/', '_');
            v.Value = prefix + v.Value;
        }
    }
    v.Set = true;
    ::setenv(v.Name, v.Value.c_str(), 1);
}

using fuzz::Upper;

bool AllDigits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Prepare();
    fuzz::EmptyScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);

    const std::string sock = fuzz::LineEnvironment().Line.substr(3); // "fd:N"
    const std::string pipeFd = std::to_string(gPipe[0]);
    Variable line{"PIPSTACK_LINE"}, charset{"PIPSTACK_CHARSET"},
        sysop{"PIPSTACK_SYSOP_CONSOLE"}, drop{"PIPSTACK_DROP"}, comspec{"COMSPEC"},
        shell{"SHELL"};
    Choose(in, line,
           {"", "stdio", "telnet", "fd:" + sock, "telnet:" + sock, "fd:" + pipeFd, "fd:987",
            "fd:", "telnet:", "fd:x1", "fd:1234567890", "STDIO", " stdio", "ttyNONE", "fd:-3",
            "Telnet:" + sock},
           "./");
    Choose(in, charset,
           {"", "cp437", "CP437", "utf8", "UTF8", "utf-8", "Utf-8", "auto", "AUTO", "latin1",
            "utf", " utf8", "utf8 ", "cp-437"});
    Choose(in, sysop, {"", "0", "1", "yes", "true", " 1", "1 ", "2", "01"});
    Choose(in, drop, {"", ".", "./", "DOOR.SYS", "door.sys", "missing.sys", "nowhere/"},
           "nowhere/");
    Choose(in, comspec, {"", "/bin/bash", "cmd.exe"});
    Choose(in, shell, {"", "/bin/zsh"});
    Variable hooks[5] = {Variable("PIPSTACK_TRACE"), Variable("PIPSTACK_TEST_SEED"),
                         Variable("PIPSTACK_TEST_DELAY_SCALE"), Variable("PIPSTACK_TEST_DATE"),
                         Variable("PIPSTACK_SCREEN_DUMP")};
    for (Variable& v : hooks)
        Choose(in, v, {"", "7", "0.5", "2026-12-13 12:00:00"});

    // The real read, and exactly what was set.
    const platform::Environment env = platform::ReadEnvironment();
    const std::pair<const Variable*, const std::string*> read[] = {
        {&line, &env.Line},         {&charset, &env.Charset},    {&sysop, &env.SysopConsole},
        {&drop, &env.Drop},         {&comspec, &env.Comspec},    {&shell, &env.Shell},
        {&hooks[0], &env.Trace},    {&hooks[1], &env.TestSeed},  {&hooks[2], &env.TestDelayScale},
        {&hooks[3], &env.TestDate}, {&hooks[4], &env.ScreenDump}};
    for (const auto& [v, got] : read)
        FUZZ_CHECK(*got == v->Value, std::string(v->Name) + " read as " + fuzz::Show(*got) +
                                         ", set to " + fuzz::Show(v->Value));

    // The drop file: a local caller (COM0), a remote one on COM1, or a
    // DOOR32.SYS whose comm handle is the socket.
    uint8_t who = in.Byte() % 3;
    const bool lineSet = !env.Line.empty();
    if (who == 1 && !lineSet) who = 2; // no serial device is ever opened
    const char* type = who == 2 ? "DOOR32" : "GAP";
    fuzz::WriteFile("door.cfg", std::string(type) + "\r\n.\r\n\r\n\r\n0\r\n");
    fuzz::WriteFile("DOOR.SYS", fake::DoorSysText(who == 0 ? "COM0:" : "COM1:", "19200"));
    fuzz::WriteFile("DOOR32.SYS", "2\r\n" + sock + "\r\n19200\r\nHost\r\n1\r\nJane\r\nJane\r\n10\r\n" +
                                      "30\r\n1\r\n1\r\n");

    // The documented outcome, in the order the start-up checks.
    std::string failure;
    const bool dropFound = drop.Value.empty() || drop.Value == "." || drop.Value == "./" ||
                           drop.Value == "DOOR.SYS" || drop.Value == "door.sys";
    // A drop file named by PIPSTACK_DROP gives the type only when line 1
    // names none; here line 1 always does, and reads that file as its
    // type's.
    const bool namedDoorSys = drop.Value == "DOOR.SYS" || drop.Value == "door.sys";
    if (namedDoorSys && who == 2) who = 3; // DOOR.SYS read as DOOR32.SYS: refused
    const std::string upper = Upper(charset.Value);
    const bool charsetOk = upper.empty() || upper == "CP437" || upper == "UTF8" ||
                           upper == "UTF-8" || upper == "AUTO";
    const bool sysopOk = sysop.Value.empty() || sysop.Value == "0" || sysop.Value == "1";
    LineKind kind = LineKind::Local;
    bool negotiate = false;
    int fd = -1;
    const std::string& l = env.Line;
    std::string lineFailure;
    if (l == "stdio" || l == "telnet") {
        kind = LineKind::Stdio;
        negotiate = l == "telnet";
    } else if (l.rfind("fd:", 0) == 0 || l.rfind("telnet:", 0) == 0) {
        const std::string n = l.substr(l[0] == 'f' ? 3 : 7);
        negotiate = l[0] == 't';
        if (!AllDigits(n)) {
            lineFailure = "Invalid PIPSTACK_LINE setting";
        } else {
            kind = LineKind::Telnet;
            fd = std::stoi(n);
            if (n != sock) lineFailure = "is not an open socket!";
        }
    } else if (who == 2) {
        kind = LineKind::Telnet; // the DOOR32.SYS handle
        fd = std::stoi(sock);
    } else if (who == 1) {
        kind = LineKind::Serial;
        lineFailure = "Unable to open serial port COM1 (" + l + ")!";
    }
    if (!dropFound) failure = " not found!";
    else if (who == 3) failure = "ERROR reading from file";
    else if (!charsetOk) failure = "Invalid PIPSTACK_CHARSET setting '" + charset.Value + "'!";
    else if (!sysopOk) failure = "Invalid PIPSTACK_SYSOP_CONSOLE setting";
    else failure = lineFailure;

    const fuzz::StartUpOutcome out = fuzz::StartUp({"door.cfg"}, env);
    const std::string what = "line " + fuzz::Show(l) + ", charset " + fuzz::Show(charset.Value) +
                             ", sysop console " + fuzz::Show(sysop.Value) + ", drop " +
                             fuzz::Show(drop.Value) + ", caller " + std::to_string(who);
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    if (!failure.empty()) {
        FUZZ_CHECK(out.Ended && out.Console.find(failure) != std::string::npos,
                   what + ": wanted a failure with \"" + failure + "\", the door says " +
                       (out.Ended ? fuzz::Show(out.Console) : "nothing"));
    } else {
        FUZZ_CHECK(!out.Ended, what + ": refused with " + fuzz::Show(out.Console));
        const Settings& s = fuzz::LastSettings();
        FUZZ_CHECK(s.Env.Line == env.Line && s.Env.Charset == env.Charset &&
                       s.Env.SysopConsole == env.SysopConsole && s.Env.TestSeed == env.TestSeed,
                   what + ": the settings hold another environment");
        FUZZ_CHECK(s.Line.Kind == kind, what + ": line kind " +
                                            std::to_string(static_cast<int>(s.Line.Kind)));
        FUZZ_CHECK(s.Line.Negotiate == negotiate, what + ": negotiation");
        if (kind == LineKind::Telnet) FUZZ_CHECK(s.Line.Fd == fd, what + ": descriptor");
        CharsetSetting want = upper == "UTF8" || upper == "UTF-8" ? CharsetSetting::Utf8
                              : upper == "AUTO"                    ? CharsetSetting::Auto
                                                                   : CharsetSetting::Cp437;
        FUZZ_CHECK(s.Charset == want, what + ": character set");
        // A remote caller gets UTF-8 only when asked for (auto: nobody
        // answers the probe here).
        const bool remote = kind != LineKind::Local;
        FUZZ_CHECK((ComCharset() == CallerCharset::Utf8) == (remote && want == CharsetSetting::Utf8),
                   what + ": the caller's character set");
        FUZZ_CHECK((Session.BaudRate != 0) == remote, what + ": remote " + std::to_string(remote));
        // The console is the sysop's on a socket of its own, or for a local
        // caller when claimed; never when the caller is on standard output.
        const bool sysops = kind == LineKind::Telnet || (kind == LineKind::Local && sysop.Value == "1");
        FUZZ_CHECK(Session.SysopConsole == sysops, what + ": whose console");
        const std::string shellWant = !comspec.Value.empty() ? comspec.Value
                                      : !shell.Value.empty() ? shell.Value
                                                             : "/bin/sh";
        FUZZ_CHECK(s.ShellProgram == shellWant, what + ": shell " + fuzz::Show(s.ShellProgram));
    }
    fuzz::FinishStartUp();
    Drain(gStdioPeer);
    return 0;
}
