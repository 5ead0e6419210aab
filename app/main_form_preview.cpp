// Preview in the EPUB reader, the work folder in the file manager, and help:
// what the window hands to other programs without waiting for them.
#include "app/main_form.h"

#include "app/application.h"
#include "app/busy_cursor.h"
#include "app/core/save_epub.h"
#include "app/message_box.h"
#include "platform/desktop.h"
#include "zip/files.h"

#include <QApplication>
#include <QEvent>
#include <QWhatsThis>

namespace {

const char* const NoReaderMessage =
    "Sorry, but quorl_epub cannot detect an EPUB reader in your system, or there are problems with running it.";

// The "Information" box: what could not be handed over, and what to do.
void ShowInformation(QWidget* parent, const std::string& text)
{
    ShowMessageBox(parent, QMessageBox::Information, "Information", text);
}

// Reserves a fresh name for a preview copy in the temp folder: false when the
// folder refuses the file, which is no error of the book's but the same
// failure to preview as a missing reader.
bool ReserveTempCopy(std::string& copy)
{
    try {
        copy = UniqueTempFileName(".epub");
        return true;
    } catch (const Platform::EPlatformError&) {
        return false;
    }
}

// Packs `workFolder` into a fresh temporary copy, as a save would (the
// book's own files, `bookFiles`, whatever their names), and starts the EPUB
// reader on it. False when there is no reader or no work folder, or when the temp
// folder refuses the copy (no copy made), when the packing fails (its copy
// wiped, never handed over), or when the reader cannot be started (the copy
// stays for the sweep at close).
bool PreviewInReader(const std::string& workFolder, const TStringList& bookFiles)
{
    const std::string reader = Platform::EpubReader();
    if (reader.empty() || workFolder.empty())
        return false;
    std::string copy;
    if (!ReserveTempCopy(copy))
        return false;
    std::string reason;
    bool packed = false;
    {
        const TBusyCursor busy;
        TPackOptions options;
        options.BookFiles = &bookFiles;
        packed = PackEpub(workFolder, copy, reason, nullptr, options);
    }
    if (!packed) {
        WipeFile(copy, Platform::TReadOnlyFiles::Stay);
        return false;
    }
    return Platform::StartApplication(reader, Platform::FileUri(copy));
}

}  // namespace

void TMainForm::PreviewBtnClick()
{
    if (!PreviewInReader(WorkFolder, BookFiles))
        ShowInformation(this, NoReaderMessage);
}

void TMainForm::ViewAllBtnClick()
{
    if (!WorkFolder.empty())
        OpenOrTellHow(Platform::FileUri(WorkFolder));
}

void TMainForm::HelpRequested()
{
    OpenOrTellHow(Platform::HelpPageAddress());
}

void TMainForm::OpenOrTellHow(const std::string& uri)
{
    if (Platform::OpenWithDefaultApplication(uri))
        return;
    ShowInformation(this,
                    "No program could be found to open \"" + Platform::PathOrAddress(uri) + "\". Open it by hand.");
}

// The title bar's help button reaches the application as a posted
// EnterWhatsThisMode event, which would start the what's-this mode; taken here,
// it opens help instead. Code that starts the mode itself (QWhatsThis) has it
// left at once, before the mode's cursor is ever drawn.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::EnterWhatsThisMode)
        return QWidget::eventFilter(watched, event);
    const bool entered = QWhatsThis::inWhatsThisMode();
    if (entered)
        QWhatsThis::leaveWhatsThisMode();
    if (entered || watched == qApp)
        RunGuarded([this] { HelpRequested(); });
    return true;
}
