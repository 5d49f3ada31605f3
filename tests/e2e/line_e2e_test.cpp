// The real binary with a remote caller on a real line: a pseudo-terminal, a
// telnet socket and standard input and output. The caller is played by
// tests/e2e/line_visit.py through an independent terminal emulator (pyte,
// Debian's python3-pyte).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Debian's interpreter has python3-pyte; another python3 first on the PATH
// may not.
std::string Python() {
    if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    return "python3";
}

class LineVisitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LineVisitTest, CallerOnTheLine) {
    std::string cmd = Python() +
                      " " PIPSTACK_SOURCE_DIR "/tests/e2e/line_visit.py " PIPSTACK_BINARY " " +
                      std::string(GetParam()) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("passed"), std::string::npos) << out;
}

// A real telnet client (inetutils telnet in a tmux pane) through the
// README's front-end recipes; skipped where telnet, tmux or socat is not
// installed.
class TelnetClientTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TelnetClientTest, KeysActWithoutEnterAndTheTitleComesInUtf8) {
    std::string cmd = Python() +
                      " " PIPSTACK_SOURCE_DIR "/tests/e2e/telnet_client.py " PIPSTACK_BINARY " " +
                      std::string(GetParam()) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("passed"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Recipes, TelnetClientTest,
                         ::testing::Values("socat_pty", "socket_on_stdin"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Scenarios, LineVisitTest,
                         ::testing::Values("serial_visit", "serial_xoff", "serial_hangup",
                                           "telnet_visit", "telnet_hangup", "stdio_visit",
                                           "door32_stdio_visit", "stdio_crlf_visit",
                                           "telnet_hangup_while_dealing", "vt_screens",
                                           "utf8_screens", "auto_charset", "stdio_ctrl_j_visit",
                                           "chat_hangup", "line_chat_hangup", "function_keys",
                                           "narrow_sysop_terminal",
                                           "telnet_server_socket", "telnet_server_stdio"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
