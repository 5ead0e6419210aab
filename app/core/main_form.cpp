// The form's life: its events, the open after showing, and closing.
#include "app/core/main_form.h"

#include "app/core/book_checks.h"
#include "app/core/form_layout.h"
#include "app/core/guarded.h"
#include "app/core/save_epub.h"
#include "app/core/temp_copies.h"
#include "platform/platform.h"

#include <functional>
#include <iostream>
#include <string>
#include <utility>

namespace {

// Holds a counter up by one while it lives.
class TCount {
public:
    explicit TCount(int& counter) : Counter(counter) { ++Counter; }
    ~TCount() { --Counter; }
    TCount(const TCount&) = delete;
    TCount& operator=(const TCount&) = delete;

private:
    int& Counter;
};

// Runs a function when it goes, however the scope is left.
template <typename TFunction> class TOnExit {
public:
    explicit TOnExit(TFunction function) : Function(std::move(function)) {}
    ~TOnExit() { Function(); }
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;

private:
    TFunction Function;
};

}  // namespace

TMainForm::TMainForm(TMainFormView& view, std::vector<std::string> arguments)
    : View(view), Arguments(std::move(arguments))
{
    View.SetCaption(CurrentCaption);
    View.EnableButton(TControl::SaveBtn, false);
    View.SetButtonCaption(TControl::CancelBtn, CloseCaption);
    Run([this] { LoadEditorSetting(); });
}

template <typename THandler> bool TMainForm::Run(THandler&& handler)
{
    bool raisedNothing = false;
    {
        const TCount running(HandlerDepth);
        raisedNothing =
            RunGuarded(handler, [this](const std::string& message) { ShowBox(TBoxIcon::Error, "Error", message); });
    }
    if (HandlerDepth == 0 && Phase == TFormPhase::CloseWaiting) {
        Phase = TFormPhase::Running;
        Close(TCloseReason::ByForm);  // a session's end that waited stays the reason
    }
    if (HandlerDepth == 0)
        CarryOutWaitingEvents(false);
    return raisedNothing;
}

void TMainForm::Handle(TFormEvent event)
{
    if (Phase == TFormPhase::Closed)
        return;
    if (Phase == TFormPhase::Working) {
        if (event != TFormEvent::Tick)
            WaitingEvents.push_back(TWaitingEvent{false, event});
        return;
    }
    void (TMainForm::*handler)() = nullptr;
    switch (event) {
    case TFormEvent::Shown: handler = &TMainForm::OpenEpub; break;
    case TFormEvent::Tick: handler = &TMainForm::CheckForChanges; break;
    case TFormEvent::SelectionChanged: handler = &TMainForm::LstBxClick; break;
    case TFormEvent::ItemActivated: handler = &TMainForm::LstBxDblClick; break;
    case TFormEvent::EditClicked: handler = &TMainForm::EditBtnClick; break;
    case TFormEvent::ChooseEditorClicked: handler = &TMainForm::ChooseEditorButtonClick; break;
    case TFormEvent::SaveClicked: handler = &TMainForm::SaveBtnClick; break;
    case TFormEvent::CancelClicked: handler = &TMainForm::CancelBtnClick; break;
    case TFormEvent::ViewAllClicked: handler = &TMainForm::ViewAllBtnClick; break;
    case TFormEvent::PreviewClicked: handler = &TMainForm::PreviewBtnClick; break;
    case TFormEvent::HelpRequested: handler = &TMainForm::HelpRequested; break;
    case TFormEvent::SessionEnding: handler = &TMainForm::EndSession; break;
    }
    if (handler)
        Run([this, handler] { (this->*handler)(); });
}

TBoxAnswer TMainForm::ShowBox(TBoxIcon icon, const std::string& title, const std::string& text, TBoxButtons buttons,
                              TBoxAnswer defaultAnswer)
{
    if (CarryOutWaitingEvents(true))
        return EscapeAnswer(buttons);
    // No work goes on while a box asks: its percent leaves the caption, and
    // the next pump after the box shows it again.
    if (ShownPercent >= 0) {
        ShownPercent = -1;
        View.SetCaption(CurrentCaption);
    }
    return View.ShowBox(icon, title, text, buttons, defaultAnswer);
}

bool TMainForm::CarryOutWaitingEvents(bool boxUp)
{
    while (!WaitingEvents.empty() && Phase != TFormPhase::Closed) {
        const TWaitingEvent waiting = WaitingEvents.front();
        WaitingEvents.erase(WaitingEvents.begin());
        if (!boxUp) {
            if (waiting.closeRequest)
                Close(TCloseReason::ByForm);  // the face refused it while the work ran
            else
                Handle(waiting.event);
            continue;
        }
        // A close request and the end of the session end the box and wait
        // for the handler; Esc answers the box; other input is lost on it.
        // What comes after the one that ends the box waits for the next box
        // or the handler's return.
        if (waiting.closeRequest)
            CloseAfterHandler(TCloseReason::FromOutside);
        else if (waiting.event == TFormEvent::SessionEnding)
            Handle(waiting.event);
        else if (waiting.event != TFormEvent::CancelClicked)
            continue;
        return true;
    }
    WaitingEvents.clear();  // the window has closed: nothing more reaches it
    return false;
}

bool TMainForm::Close(TCloseReason reason)
{
    if (Phase == TFormPhase::Closed)
        return true;
    if (reason == TCloseReason::FromOutside) {
        if (Phase == TFormPhase::Working) {
            WaitingEvents.push_back(TWaitingEvent{true});
            return false;
        }
        // Never under the feet of a handler that waits in its box or dialog
        // (the open still holding the book, a save's question).
        if (HandlerDepth > 0) {
            CloseAfterHandler(reason);
            return false;
        }
    }
    const TFormPhase before = Phase;
    const TCloseReason beforeReason = Reason;
    Phase = TFormPhase::Closing;
    if (!SessionEnds())
        Reason = reason;
    bool canClose = true;
    if (!Run([&] { FormCloseQuery(canClose); })) {
        // The end of the session is never refused; the book's state is
        // unknown then, so the work folder is kept.
        canClose = SessionEnds();
        Modified = Modified || SessionEnds();
    }
    // A close carried out from inside the question (the session's end, a
    // button's close) has closed the window already.
    if (Phase == TFormPhase::Closed)
        return true;
    if (!canClose) {
        Phase = before;
        Reason = beforeReason;
        return false;
    }
    Run([this] { FormClose(); });
    if (reason != TCloseReason::FromOutside)
        View.CloseWindow();  // the face's close then finds the form closed
    return true;
}

void TMainForm::CloseAfterHandler(TCloseReason reason)
{
    if (reason == TCloseReason::SessionEnd)
        Reason = reason;
    if (Phase != TFormPhase::Closing) {
        if (!SessionEnds())
            Reason = reason;
        Phase = TFormPhase::CloseWaiting;
    }
    View.EndModal();
}

// ---------------------------------------------------------------- opening

void TMainForm::OpenEpub()
{
    ::OpenEpub(*this, *this, Arguments);
}

bool TMainForm::ChooseEpub(std::string& path)
{
    TFileDialogRequest dialog;
    dialog.title = "Open EPUB";
    dialog.filterName = "EPUB files";
    dialog.pattern = "*.epub";
    // A file that the open could not write is refused inside the dialog.
    dialog.check = [](const std::string& chosen) -> std::string {
        if (Platform::OpenBook(chosen).IsOpen())
            return "";
        return Platform::PathForOutside(chosen) +
               "\nThis file is read-only or cannot be opened for writing.\nTry again with another file.";
    };
    if (View.ChooseFile(dialog, path))
        return true;
    OpenCancelled = true;
    return false;
}

TKeptEditsAnswer TMainForm::AskKeptEdits(const std::string& question)
{
    switch (ShowBox(TBoxIcon::Question, "Confirm", question, TBoxButtons::YesNoCancel, TBoxAnswer::Yes)) {
    case TBoxAnswer::Yes: return TKeptEditsAnswer::Continue;
    case TBoxAnswer::No: return TKeptEditsAnswer::Discard;
    case TBoxAnswer::Ok:
    case TBoxAnswer::Cancel: break;
    }
    OpenCancelled = true;
    return TKeptEditsAnswer::Cancel;
}

void TMainForm::ShowError(const std::string& text)
{
    ShowBox(TBoxIcon::Error, "Error", text);
}

std::string TMainForm::Caption() const
{
    return CurrentCaption;
}

void TMainForm::SetCaption(const std::string& caption)
{
    CurrentCaption = caption;
    View.SetCaption(caption);
}

void TMainForm::CloseWindow()
{
    Close(TCloseReason::ByForm);
}

void TMainForm::RunLongWork(const std::function<void(const TJobOptions& jobs)>& work)
{
    const TBusyCursor busy(View);
    PhaseUnderWork = Phase;
    Phase = TFormPhase::Working;
    const TOnExit phaseBack([this] { Phase = PhaseUnderWork; });
    OfferButtons(false);
    const TOnExit buttonsBack([this] { OfferButtons(true); });
    ShownPercent = -1;
    const TOnExit captionBack([this] {
        if (ShownPercent >= 0)
            View.SetCaption(CurrentCaption);
    });
    Background.Run(work);
}

void TMainForm::PumpDuringWork(int percent)
{
    if (percent != ShownPercent) {
        ShownPercent = percent;
        View.SetCaption(CurrentCaption + " (" + std::to_string(percent) + "%)");
    }
    View.ProcessPendingEvents();
}

void TMainForm::BookOpened()
{
    BookFiles = *FileList;
    for (std::size_t index = 0; index < FileList->size(); ++index)
        OpenedFileStamps.emplace((*FileList)[index], FileStamps[index]);
    BookWasOpened = true;
    FillFileList(FileStamps);
    FileStamps.clear();
    if (ContinuesKeptEdits) {
        Modified = true;
        ShowModified();
    }
    TellBadPacking();
}

void TMainForm::TellBadPacking()
{
    if (ErrorCount(PackingProblems) == 0)
        return;
    Modified = true;
    ShowModified();
    ShowBox(TBoxIcon::Information, "Information", BadPackingMessage(EpubFileName, PackingProblems));
}

int TMainForm::ExitStatus() const
{
    const bool bookNotOpened = !OpenPending && !OpenCancelled && !BookWasOpened;
    return bookNotOpened ? 1 : 0;
}

// ---------------------------------------------------------------- saving and closing

std::function<bool()> TMainForm::SaveCheckQuestion(const TFolderListing& listing)
{
    TCheckOptions options;
    options.BookFiles = &BookFiles;
    options.KnownFiles = &OpenedFileStamps;
    options.Listing = &listing;
    const TProblems problems = CheckFolder(HeldWorkFolder, options);
    if (ErrorCount(problems) == 0)
        return {};
    return [this, question = SaveProblemsQuestion(problems)] {
        return Background.AskOnUiThread([&] { return AskDuringWork(TBoxIcon::Warning, question); });
    };
}

bool TMainForm::SaveBook()
{
    if (!WorkFolderInPlace(true))
        return false;
    std::string reason;
    bool replaced = false;
    TSaveResult result = TSaveResult::Failed;
    // Asked from the packing's thread, answered on this one.
    TSaveQuestions questions;
    questions.ConfirmChanged = [this] {
        return Background.AskOnUiThread(
            [this] { return AskDuringWork(TBoxIcon::Question, BookChangedQuestion(EpubFileName)); });
    };
    questions.CheckFolder = [this](const TFolderListing& listing) { return SaveCheckQuestion(listing); };
    RunLongWork([&](const TJobOptions& jobs) {
        TPackOptions options;
        options.BookFiles = &BookFiles;
        options.Work = jobs;
        result = SaveEpub(HeldWorkFolder, OpenedBook, questions, reason, replaced, options, &KeptBook);
    });
    switch (result) {
    case TSaveResult::Saved: return true;
    case TSaveResult::SavedFolderChanged:
        Modified = true;
        ShowModified();
        ShowBox(TBoxIcon::Information, "Information", FolderChangedMessage(EpubFileName));
        return false;
    case TSaveResult::Declined: return false;
    case TSaveResult::Failed:
        ShowBox(TBoxIcon::Error, "Error", FailedSaveMessage(EpubFileName, reason, replaced, WorkFolder));
        return false;
    }
    return false;
}

bool TMainForm::AskDuringWork(TBoxIcon icon, const std::string& question)
{
    // The work waits for the answer: while the question is up, events are
    // handled as during any box.
    Phase = PhaseUnderWork;
    const TOnExit workGoesOn([this] {
        PhaseUnderWork = Phase;  // a close that came to wait meanwhile waits for the work too
        Phase = TFormPhase::Working;
    });
    const TBusyCursorLifted lifted(View);
    return ShowBox(icon, "Confirm", question, TBoxButtons::YesNo, TBoxAnswer::No) == TBoxAnswer::Yes;
}

void TMainForm::SaveBtnClick()
{
    if (!SaveBook())
        return;
    Modified = false;
    Close(TCloseReason::ChangesSettled);
}

void TMainForm::CancelBtnClick()
{
    if (Modified)
        Modified = false;  // "Cancel Changes": the change was seen, and is discarded
    else
        CheckForChanges();  // an edit no tick has seen yet is not discarded unasked
    Close(Modified ? TCloseReason::ByForm : TCloseReason::ChangesSettled);
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    if (!SessionEnds())
        WorkFolderInPlace(false);
    if (!Modified && Reason != TCloseReason::ChangesSettled)
        CheckForChanges();
    if (!Modified || SessionEnds())
        return;
    const TBoxAnswer answer =
        ShowBox(TBoxIcon::Question, "Confirm", "Save changes to \"" + Platform::NamePartOf(EpubFileName) + "\"?",
                TBoxButtons::YesNoCancel, TBoxAnswer::Yes);
    if (SessionEnds())  // the session ended while the question was up
        return;
    if (answer == TBoxAnswer::Yes) {
        // A failed save keeps the window; the end of the session does not wait.
        canClose = SaveBook() || SessionEnds();
        if (canClose && !SessionEnds())
            Modified = false;
    } else if (answer != TBoxAnswer::No) {
        canClose = false;
    }
}

void TMainForm::FormClose()
{
    Phase = TFormPhase::Closed;
    View.StopTimer();
    // Wiping a big work folder takes a while: the window is gone first.
    View.HideWindow();
    // A folder moved elsewhere with changes in it is the user's now.
    const bool moved = HeldWorkFolder.IsOpen() && !Platform::StillAtPath(HeldWorkFolder) &&
                       !Platform::PresentPath(HeldWorkFolder).empty();
    if (Modified && HeldWorkFolder.IsOpen() && (SessionEnds() || moved)) {
        KeepWorkFolder();
    } else {
        WipeWorkFolder(HeldWorkFolder);
        WindowRecord.Remove();
    }
    FileTimes.clear();
    ItemTags.clear();
    FileList.reset();
    BookFiles.clear();
    OpenedFileStamps.clear();
    KeptBook = {};
    LastListing.clear();
    LastListingOrder.clear();
    SweepTempCopies(OpenedBook.FinalPath());
}

void TMainForm::KeepWorkFolder()
{
    const std::string present = Platform::PresentPath(HeldWorkFolder);
    if (!present.empty())
        std::cerr << "The changes to " << Platform::QuotedPath(EpubFileName) << " were not saved; they are kept in "
                  << Platform::QuotedPath(present) << ".\n";
    HeldWorkFolder = Platform::THeldFolder();
}

void TMainForm::EndSession()
{
    // A box or dialog that is up is answered as Esc would; the handler that
    // waits for it goes on first, and the close follows once it has returned.
    if (HandlerDepth > 1)
        CloseAfterHandler(TCloseReason::SessionEnd);
    else
        Close(TCloseReason::SessionEnd);
}
