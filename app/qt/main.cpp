// The program entry: --help and --version, else the application object, the
// window and the event loop.
#include "app/qt/application.h"
#include "app/qt/main_window.h"

#include "app/core/program_options.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // --help and --version are answered before anything needs a display.
    const std::string information =
        InformationAnswer(std::vector<std::string>(argv + 1, argv + argc),
                          "Qt's own options (-style, -platform, ...) may come before BOOK.\n");
    if (!information.empty()) {
        std::fputs(information.c_str(), stdout);
        return 0;
    }
    if (!DisplayAvailable(argc, argv)) {
        std::fputs("quorl_epub needs a display to show its window, and none is set (DISPLAY, WAYLAND_DISPLAY): "
                   "start it in a desktop session.\n",
                   stderr);
        return 1;
    }
    TApplication application(argc, argv);
    // What is left once Qt has taken its own options; exactly one names the book.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::unique_ptr<TMainWindow> mainWindow = MakeWindowGuarded<TMainWindow>(arguments);
    if (!mainWindow)
        return 1;
    mainWindow->show();
    application.exec();
    return mainWindow->Form().ExitStatus();
}
