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
};

// Runs the program: options, the window, the event loop; returns the exit status.
int run_window_program(int argc, char** argv, const WindowProgram& program);

// True once an interrupt or termination signal has started the exit. No one is there to
// answer a box then: what the close has to report goes to standard error instead.
bool exit_by_signal();

// A warning box over `owner`, or a line on standard error during an exit a signal started.
void warning_box(QWidget* owner, const std::string& text);

}  // namespace varn
