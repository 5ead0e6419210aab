// The program entry: the application object, the window, the event loop.
#include "app/application.h"
#include "app/main_form.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // What is left once Qt has taken its own options; exactly one names the book.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::unique_ptr<TMainForm> mainForm = MakeWindowGuarded<TMainForm>(arguments);
    if (!mainForm)
        return 1;
    mainForm->show();
    return application.exec();
}
