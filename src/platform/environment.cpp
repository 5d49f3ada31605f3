#include "platform/environment.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

TestHooks gTestHooks;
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
    env.TestKillAt = Variable("PIPSTACK_TEST_KILL_AT");
    env.TestKillInRewrite = Variable("PIPSTACK_TEST_KILL_IN_REWRITE");
    return env;
}

const TestHooks& InstalledTestHooks() {
    return gTestHooks;
}

void InstallTestHooks(TestHooks hooks) {
    gTestHooks = std::move(hooks);
}

bool TraceOn() {
    return !gTestHooks.Trace.empty();
}

void AppendTrace(const std::string& text) {
    if (gTestHooks.Trace.empty() || text.empty()) return;
    if (FILE* f = std::fopen(gTestHooks.Trace.c_str(), "a")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace platform
