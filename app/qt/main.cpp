// The program entry: the application object, the window, the event loop.
#include "app/qt/application.h"
#include "app/qt/main_window.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // What is left once Qt has taken its own options; exactly one names the book.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TMainWindow mainWindow(arguments);
    mainWindow.show();
    return application.exec();
}
