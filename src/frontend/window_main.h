#pragma once
// The start of a window program: its name, its usage text, its profile folder and the
// application it runs. winvarn and winvarn-legacy differ only in these.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace varn {

class EmuApp;

struct WindowProgram {
    const char* name;         // as the messages name the program
    const char* description;  // the usage text after the usage line
    std::string_view profile_name;
    std::function<std::unique_ptr<EmuApp>()> make_app;
    // The headless runner's command that runs the same machine, for the help text and the
    // no-display hint.
    const char* runner_command = "varn-run";
};

// Runs the program: options, the window, the event loop; returns the exit status.
int run_window_program(int argc, char** argv, const WindowProgram& program);

// A warning box over `owner`; once an interrupt or termination signal has started the exit,
// nobody is there to answer one, and the text goes to standard error instead.
void warning_box(QWidget* owner, const std::string& text);

}  // namespace varn
