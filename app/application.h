// The application object: its name, its default font, and the general error
// box that shows every error a handler raises.
#pragma once

#include "platform/platform.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

// The title of the application and of its general error box.
inline constexpr const char* ApplicationTitle = "quorl_epub";

// Shows the general error box: title "quorl_epub", error icon, one OK button,
// the message with a full stop added when its last character sorts after "."
// (WithFullStop). Modal over the active window.
void ShowGeneralError(const std::string& message);

// Runs a handler so that no error leaves it: an error it raises
// (Platform::EPlatformError, std::bad_alloc as "Out of memory", any other
// std::exception) is shown in the general error box, and the program goes on
// in the state the handler left. True when the handler raised nothing.
// Every slot, timer and event handler of the window runs through this, as no
// exception may cross the Qt event loop.
template <typename THandler> bool RunGuarded(THandler&& handler)
{
    try {
        handler();
        return true;
    } catch (const Platform::EPlatformError& error) {
        ShowGeneralError(error.what());
    } catch (const std::bad_alloc&) {
        ShowGeneralError("Out of memory");
    } catch (const std::exception& error) {
        ShowGeneralError(error.what());
    }
    return false;
}

// Makes the program's window: an error raised while it is being made is
// shown in the general error box, as RunGuarded shows it, and gives no window.
template <typename TWindow, typename... TArguments>
std::unique_ptr<TWindow> MakeWindowGuarded(TArguments&&... arguments)
{
    std::unique_ptr<TWindow> window;
    RunGuarded([&] { window = std::make_unique<TWindow>(std::forward<TArguments>(arguments)...); });
    return window;
}

class TApplication : public QApplication {
public:
    // Takes Qt's own options (-style, -platform, ...) out of argc/argv, names
    // the application "quorl_epub" and sets the default font: the desktop's
    // general UI family at 8 points.
    TApplication(int& argc, char** argv);

    // Delivers events through RunGuarded: the last line of defence for a
    // handler that did not guard itself.
    bool notify(QObject* receiver, QEvent* event) override;
};
