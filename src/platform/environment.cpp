/*
 * Reads the door's variables into an Environment record, and keeps the installed test hooks in the
 * shared platform state. The trace is on exactly when the hooks' trace path is non-empty. Each
 * append opens, writes and closes the file, so nothing stays open between calls.
 */
#include "platform/environment.h"

#include <cstdio>
#include <cstdlib>

#include "platform/state.h"

namespace platform {

namespace {
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, the same as one set to "".
    return value != nullptr ? value : "";
}

} // namespace

Environment ReadEnvironment() {
    Environment env;
    env.Line = Variable("PIPSTACK_LINE");
    env.Drop = Variable("PIPSTACK_DROP");
    env.Charset = Variable("PIPSTACK_CHARSET");
    env.SysopConsole = Variable("PIPSTACK_SYSOP_CONSOLE");
    env.Comspec = Variable("COMSPEC");
    env.Shell = Variable("SHELL");
    env.Trace = Variable("PIPSTACK_TRACE");
    env.TestSeed = Variable("PIPSTACK_TEST_SEED");
    env.TestDelayScale = Variable("PIPSTACK_TEST_DELAY_SCALE");
    env.TestDate = Variable("PIPSTACK_TEST_DATE");
    env.ScreenDump = Variable("PIPSTACK_SCREEN_DUMP");
    return env;
}

const TestHooks& InstalledTestHooks() {
    return PlatformState.Installed.Hooks;
}

void InstallTestHooks(TestHooks hooks) {
    PlatformState.Installed.Hooks = std::move(hooks);
}

bool TraceOn() {
    return !PlatformState.Installed.Hooks.Trace.empty();
}

void AppendTrace(const std::string& text) {
    // Empty text is skipped, so no empty file is created.
    if (PlatformState.Installed.Hooks.Trace.empty() || text.empty()) return;
    // Mode "a" creates the file if it is missing and writes at its end; if the open fails, the
    // text is dropped without a word.
    if (FILE* f = std::fopen(PlatformState.Installed.Hooks.Trace.c_str(), "a")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace platform
