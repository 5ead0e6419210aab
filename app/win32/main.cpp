// The program entry: COM, --help and --version in a box, else the window
// and the message loop.
#include "app/core/guarded.h"
#include "app/core/main_form.h"
#include "app/core/program_options.h"
#include "app/win32/application.h"
#include "app/win32/main_window.h"
#include "app/win32/message_box.h"
#include "platform/platform.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// COM for this thread (the shell's launches need it), for as long as it lives.
class TComApartment {
public:
    TComApartment() : Initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {
    }
    ~TComApartment()
    {
        if (Initialised)
            CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool Initialised;
};

}  // namespace

int main(int argc, char** argv)
{
    const TComApartment com;
    std::vector<std::string> arguments = Platform::ProgramArguments(argc, argv);
    // A program without a console: the answer is shown in a box.
    const std::string information = InformationAnswer(arguments, "");
    if (!information.empty()) {
        ShowMessageBox(nullptr, TBoxIcon::Information, "Information", information);
        return 0;
    }
    for (std::string& argument : arguments)
        argument = Platform::PathFromOutside(argument);

    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::unique_ptr<TMainWindow> mainWindow = MakeGuarded<TMainWindow>(ShowGeneralError, arguments);
    if (!mainWindow)
        return 1;
    mainWindow->Show();
    RunMessageLoop(*mainWindow);
    return mainWindow->Form().ExitStatus();
}
