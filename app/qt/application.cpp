/*
 * Sets up the Qt application object and reports errors that escape event handlers. The display
 * check reads only the environment and the raw arguments, so it can run before that object exists.
 */
#include "app/qt/application.h"

#include "app/core/guarded.h"
#include "app/core/main_form.h"
#include "app/qt/message_box.h"

#include <QFontDatabase>
#include <QIcon>

#include <cstdlib>
#include <cstring>

// The icon images live in the application's library; a static library drops
// their registration unless it is named.
static void LoadResources()
{
    // The macro declares a function, so it cannot be used inside a namespace.
    Q_INIT_RESOURCE(quorl_epub);
}

bool DisplayAvailable(int argc, char** argv)
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset.
        if (value && *value)
            return true;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            return true;
    return false;
}

void ShowGeneralError(const std::string& text)
{
    ShowMessageBox(QApplication::activeWindow(), TBoxIcon::Error, "Error", text);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(ApplicationTitle);
    setDesktopFileName(ApplicationTitle);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    LoadResources();
    QIcon icon;
    // Size 16 gives :/icons/quorl_epub-16.png.
    for (int size : {16, 32, 48, 64, 256})
        icon.addFile(QString(":/icons/quorl_epub-%1.png").arg(size));
    setWindowIcon(icon);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false when delivery fails, so the event counts as not handled.
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); }, ShowGeneralError);
    return result;
}
