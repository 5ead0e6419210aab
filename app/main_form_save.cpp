// Saving, closing and what closing leaves behind; the end of the program
// asked for from outside.
#include "app/main_form.h"

#include "app/application.h"
#include "app/busy_cursor.h"
#include "app/core/save_epub.h"
#include "app/core/temp_copies.h"
#include "app/message_box.h"
#include "zip/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <iostream>

void TMainForm::ConnectEndOfSession()
{
    const auto endSession = [this] { RunGuarded([this] { EndSession(); }); };
    EndSignals = std::make_unique<Platform::TEndSignalWatcher>(endSession);
    // Emitted while the desktop session ends (the session manager asks every
    // program to save): the window must be gone before the program is.
    connect(qApp, &QGuiApplication::commitDataRequest, this, endSession, Qt::DirectConnection);
    // The event loop ends while the window is still open (QCoreApplication::exit).
    connect(qApp, &QCoreApplication::aboutToQuit, this, endSession, Qt::DirectConnection);
}

bool TMainForm::SaveBook()
{
    std::string reason;
    bool replaced = false;
    TSaveResult result = TSaveResult::Failed;
    {
        const TBusyCursor busy;
        TPackOptions options;
        options.BookFiles = &BookFiles;
        result = SaveEpub(WorkFolder, OpenedBook, [this] { return ConfirmReplacingChangedBook(); }, reason, replaced,
                          options);
    }
    switch (result) {
    case TSaveResult::Saved:
        return true;
    case TSaveResult::SavedFolderChanged:
        Modified = true;
        ShowModified();
        ShowMessageBox(this, QMessageBox::Information, "Information", FolderChangedMessage(EpubFileName));
        return false;
    case TSaveResult::Declined:
        return false;
    case TSaveResult::Failed:
        ShowMessageBox(this, QMessageBox::Critical, "Error",
                       FailedSaveMessage(EpubFileName, reason, replaced, WorkFolder));
        return false;
    }
    return false;
}

bool TMainForm::ConfirmReplacingChangedBook()
{
    const TBusyCursorLifted question;
    return ShowMessageBox(this, QMessageBox::Question, "Confirm", BookChangedQuestion(EpubFileName),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::SaveBtnClick()
{
    if (!SaveBook())
        return;
    Modified = false;
    CloseByButton();
}

void TMainForm::CancelBtnClick()
{
    if (Modified)
        Modified = false;  // "Cancel Changes": the change was seen, and is discarded
    else
        CheckForChanges();  // an edit no tick has seen yet is not discarded unasked
    if (Modified)
        close();
    else
        CloseByButton();
}

void TMainForm::CloseByButton()
{
    ButtonClose = true;
    close();
    ButtonClose = false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Closed) {
        event->accept();
        return;
    }
    bool canClose = true;
    if (!RunGuarded([&] { FormCloseQuery(canClose); })) {
        // The end of the session is never refused; the book's state is
        // unknown then, so the work folder is kept.
        canClose = SessionEnding;
        Modified = Modified || SessionEnding;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    RunGuarded([this] { FormClose(); });
    event->accept();
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    if (!Modified && !ButtonClose)
        CheckForChanges();
    if (!Modified || SessionEnding)
        return;
    const QMessageBox::StandardButton answer =
        ShowMessageBox(this, QMessageBox::Question, "Confirm",
                       "Save changes to \"" + FileNamePart(EpubFileName) + "\"?",
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (SessionEnding)  // the session ended while the question was up
        return;
    if (answer == QMessageBox::Yes) {
        // A failed save keeps the window; the end of the session does not wait.
        canClose = SaveBook() || SessionEnding;
        if (canClose && !SessionEnding)
            Modified = false;
    } else if (answer != QMessageBox::No) {
        canClose = false;
    }
}

void TMainForm::FormClose()
{
    Closed = true;
    Timer.stop();
    // Wiping a big work folder takes a while: the window is gone first.
    hide();
    QGuiApplication::sync();
    if (SessionEnding && Modified && !WorkFolder.empty())
        std::cerr << "The changes to \"" << EpubFileName << "\" were not saved; they are kept in \"" << WorkFolder
                  << "\".\n";
    else if (!WorkFolder.empty())
        WipeFolder(WorkFolder);
    FileTimes.reset();
    FileList.reset();
    BookFiles.clear();
    FileDetails.clear();
    SweepTempCopies(OpenedBook.FinalPath());
}

void TMainForm::EndSession()
{
    if (Closed)
        return;
    SessionEnding = true;
    bool waiting = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && window->isModal()) {
            // Answered as by Esc; the handler that waits for it goes on first.
            window->close();
            waiting = true;
        }
    }
    if (waiting)
        QTimer::singleShot(0, this, [this] { close(); });
    else
        close();
}
