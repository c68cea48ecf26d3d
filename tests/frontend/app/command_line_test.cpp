// winvarn started from a shell as a new user starts it: asked for help, and where there is
// no display to open its window on.

#include <gtest/gtest.h>

#include <string>

#include "support/varn_run.h"

namespace varn::test {
namespace {

// The program with no display at all, or with one named that no server answers, and no
// platform chosen by the environment.
RunResult winvarn(const std::string& display, const std::string& args,
                  const char* program = WINVARN_PATH) {
    return run_command("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + display + " " +
                       std::string(program) + " " + args);
}

TEST(WinvarnCommandLine, WithoutADisplayItSaysSoAndExits1) {
    // Each program names the runner's command that runs its own machine.
    struct Program {
        const char* path;
        const char* says;
        const char* runner;
    };
    for (const Program& p : {Program{WINVARN_PATH, "winvarn: needs a display", "use varn-run (see"},
                             Program{WINVARN_LEGACY_PATH, "winvarn-legacy: needs a display",
                                     "use varn-run --legacy (see"}}) {
        for (const char* display : {"-u DISPLAY", "DISPLAY=:4711"}) {
            for (const char* args : {"", "game.bin"}) {
                const auto r = winvarn(display, args, p.path);
                EXPECT_EQ(r.status, 1) << p.says << display << " " << args << "\n" << r.output;
                EXPECT_NE(r.output.find(p.says), std::string::npos) << display << "\n" << r.output;
                EXPECT_NE(r.output.find(p.runner), std::string::npos) << r.output;
                // Qt's own start-up complaints are not passed on.
                EXPECT_EQ(r.output.find("qt.qpa"), std::string::npos) << r.output;
            }
        }
    }
}

TEST(WinvarnCommandLine, HelpAndUnknownOptions) {
    // Each program's help names the runner's command that runs its own machine.
    struct Help {
        const char* path;
        const char* usage;
        const char* runner;
    };
    for (const Help& h :
         {Help{WINVARN_PATH, "usage: winvarn [IMAGE]\n", "\nWithout a display, varn-run runs"},
          Help{WINVARN_LEGACY_PATH, "usage: winvarn-legacy [IMAGE]\n",
               "\nWithout a display, varn-run --legacy runs"}}) {
        const auto r = winvarn("-u DISPLAY", "--help", h.path);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.rfind(h.usage, 0), 0u) << r.output;
        EXPECT_NE(r.output.find("VARN.INI"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(h.runner), std::string::npos) << r.output;
    }
    auto r = winvarn("-u DISPLAY", "-h");
    EXPECT_EQ(r.status, 0) << r.output;

    r = winvarn("QT_QPA_PLATFORM=offscreen", "--fullscreen");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("winvarn: unknown option --fullscreen"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("usage: winvarn"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace varn::test
