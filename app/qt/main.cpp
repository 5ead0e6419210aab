// The program entry: --help and --version, else the application object, the
// window and the event loop.
#include "app/qt/application.h"
#include "app/qt/main_window.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "Usage: quorl_epub [BOOK]\n"
    "       quorl_epub --help | --version\n"
    "\n"
    "Opens the EPUB file BOOK for editing; without a BOOK, asks for one.\n"
    "Qt's own options (-style, -platform, ...) may come before BOOK.\n"
    "\n"
    "Exit status: 0 after a normal end, 1 when the book could not be opened.\n";

// Answers --help (-h) and --version, wherever they stand, before anything
// needs a display. True when one was answered and the program ends.
bool AnsweredInformationOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quorl_epub %s\n", QUORL_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (AnsweredInformationOption(argc, argv))
        return 0;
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
