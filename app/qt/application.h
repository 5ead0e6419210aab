// The application object: its name, its default font, and the general error
// box for an error that no handler of the form caught.
#pragma once

#include "app/core/guarded.h"

#include <QApplication>

#include <memory>
#include <string>
#include <utility>

// Shows the general error box: title "Error", error icon, one OK button,
// the text as it stands. Modal over the active window.
void ShowGeneralError(const std::string& text);

// True when Qt has somewhere to show the window: a platform named by
// QT_QPA_PLATFORM or Qt's -platform option, or an X or Wayland display
// (DISPLAY, WAYLAND_DISPLAY). Without one Qt would abort.
bool DisplayAvailable(int argc, char** argv);

// Makes the program's window: an error raised while it is being made is
// shown in the general error box and gives no window.
template <typename TWindow, typename... TArguments>
std::unique_ptr<TWindow> MakeWindowGuarded(TArguments&&... arguments)
{
    return MakeGuarded<TWindow>(ShowGeneralError, std::forward<TArguments>(arguments)...);
}

class TApplication : public QApplication {
public:
    // Takes Qt's own options (-style, -platform, ...) out of argc/argv, names
    // the application "quorl_epub" and sets the default font: the desktop's
    // general UI family at 8 points.
    TApplication(int& argc, char** argv);

    // Delivers events so that no error crosses the event loop: the last line
    // of defence for code that did not guard itself.
    bool notify(QObject* receiver, QEvent* event) override;
};
