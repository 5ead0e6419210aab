// TMainForm: the state of the open book and every rule of the one window,
// without a toolkit. A face forwards every event through Handle and the
// window's close through Close(TCloseReason::FromOutside).
//
// The window's life in phases (Phase), and what moves it on:
//
//   phase         what happens in it                     moves on to
//   Running       each event runs its handler; a box's   Working: a long work starts
//                 modal loop may run nested ones         CloseWaiting: a close from outside or the
//                                                          session's end while a handler's box is up
//                                                        Closing: Close, with no handler in a box
//   Working       a long work runs: a tick does nothing, the phase it came from once the work is
//                 other events and closes wait in        done; while the work asks (AskDuringWork)
//                 WaitingEvents                          it shows that phase, and keeps what it
//                                                        became (a close that came to wait)
//   CloseWaiting  the box that was up was ended as Esc;  Closing: the outermost handler returned
//                 events still run their handlers
//   Closing       Close runs: the change check, the      Closed: nothing was refused
//                 question about unsaved changes, the    the phase it came from: the question was
//                 save it may start; the session's end     answered Cancel or the save failed
//                 makes it a close that asks nothing
//   Closed        the window's one life is over: events  -
//                 do nothing, Close answers true
//
// Close's reasons: a close from outside (title bar, Alt+F4, the system) and
// the form's own close when the open ends without a book or Cancel finds an
// unseen change check for changes and ask about them; after a save or
// "Cancel Changes" nothing is checked or asked; at the session's end nothing
// is asked and unsaved changes are kept in the work folder.
//
// The form lists the files of the book's work folder, offers the text files
// to an external editor, notices within a second, by listing the folder
// again, that a file was added, removed, renamed or rewritten, saves, closes,
// previews and opens help. What only a screen can do it asks of its view
// (TMainFormView). Handle and Close run the form's handlers so that an error
// they raise ends in the general error box; both may be entered again from
// inside a box or dialog that a handler shows (see Handle).
#pragma once

#include "app/core/background_work.h"
#include "app/core/file_stamp.h"
#include "app/core/main_form_view.h"
#include "app/core/open_epub.h"
#include "check/checker.h"
#include "zip/files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The tag of a list item whose file is not offered to the editor.
inline constexpr std::int32_t NotEditableTag = 2147483647;

// The application's name, as the desktop knows it.
inline constexpr const char* ApplicationTitle = "quorl_epub";

// True when the file is offered to the editor: its extension is one of
// .css .htm .html .ncx .opf .xhtml .xml .xpgt, case ignored.
bool IsEditableFile(const std::string& path);

// What a face forwards to the form.
enum class TFormEvent {
    Shown,             // the window was shown (the open runs on the first)
    Tick,              // the one-second timer
    SelectionChanged,  // the list's selection changed (mouse or keyboard)
    ItemActivated,     // a double click on an item, or Enter on the list
    EditClicked,
    ChooseEditorClicked,
    SaveClicked,
    CancelClicked,  // the button, or Esc
    ViewAllClicked,
    PreviewClicked,
    HelpRequested,  // F1, the title bar's help button
    SessionEnding,  // SIGTERM, SIGHUP, SIGINT, the end of the desktop session
};

// Why the window closes (see the top of this file).
enum class TCloseReason {
    FromOutside,     // the title bar, Alt+F4, the system: waits for a handler or a long work
    ByForm,          // the open ended without a book, or Cancel found an unseen change
    ChangesSettled,  // the book was saved, or its changes discarded: no second change check
    SessionEnd,      // the session ends: ask nothing, keep unsaved changes
};

// The window's phase (see the top of this file).
enum class TFormPhase { Running, Working, CloseWaiting, Closing, Closed };

// One record of the change check per file of FileList, in the same order.
struct TFileRecord {
    double stamp = 0;    // FileWriteTime: local time cut to two-second steps
    TFileDetail detail;  // size and full-resolution time beside it
};

class TMainForm : private TOpenState, private TOpenWindow {
public:
    // The form of a new window: caption "Quorl EPUB", the editor setting
    // loaded. `arguments` are the command-line arguments after the program's
    // name (and the toolkit's own options); exactly one names the book, which
    // is opened once, right after the window is first shown.
    TMainForm(TMainFormView& view, std::vector<std::string> arguments);

    // Runs the handler of an event. An error it raises is shown in the
    // general error box, and the form goes on in the state the handler
    // left. Events may arrive while a handler's box or dialog is up (the
    // face's modal loop goes on delivering them): ticks run then as always;
    // a close asked for from outside waits until the handler has returned.
    // While a long work runs (the open's unpacking, a save's or a preview's
    // packing, see RunLongWork) a tick does nothing, and every other event
    // waits for the work to end; it is carried out where the face's loop
    // would have delivered it had the work held the UI thread: in the next
    // box the handler shows (which then ends at once, as if Esc had been
    // pressed, see ShowBox), or once the handler has returned.
    void Handle(TFormEvent event);
    // Closes the window for `reason`: checks for changes and asks "Confirm"
    // about unsaved ones as the reason says (FormCloseQuery) and, when the
    // close goes ahead, runs FormClose. True when the window is closed; a
    // close of the form's own then asks the view to close the window, whose
    // close from outside answers true at once. A close from outside during a
    // long work, or while a handler's box or dialog is up, answers false and
    // waits, as the top of this file says.
    bool Close(TCloseReason reason);

    // The caption the window starts with.
    static constexpr const char* InitialCaption = "Quorl EPUB";
    // The settings file: the settings folder + "quorl_epub_settings.ini".
    static std::string SettingsFileName();

    // Read-only views of the state.
    bool IsOpenPending() const { return OpenPending; }
    const std::string& GetEpubFileName() const { return EpubFileName; }
    const std::string& GetWorkFolder() const { return WorkFolder; }
    const TStringList* GetFileList() const { return FileList.get(); }
    const std::vector<TFileRecord>& GetFileTimes() const { return FileTimes; }
    const std::vector<std::int32_t>& GetItemTags() const { return ItemTags; }
    bool IsModified() const { return Modified; }
    const std::string& GetEditorPath() const { return EditorPath; }
    bool IsClosed() const { return Phase == TFormPhase::Closed; }
    // True while a long work runs (see Handle).
    bool IsWorking() const { return Phase == TFormPhase::Working; }
    // The program's exit status once the window has closed: 1 when a book
    // was named (on the command line or in "Open EPUB") but not opened
    // (refused, or an error raised while unpacking it); 0 otherwise.
    int ExitStatus() const;

private:
    // The handlers, each named after its control and event.
    void OpenEpub();
    // Fills the list from FileList, `stamps` beside it as the listing took
    // them, and records each file's time for the change check.
    void FillFileList(const std::vector<Platform::TFileStamp>& stamps);
    void CheckForChanges();
    void LstBxClick();
    void LstBxDblClick();
    // Starts the editor on the selected file; with no editor known, first
    // says so in the "Information" box and lets the user choose one.
    void EditBtnClick();
    void ChooseEditorButtonClick();
    void SaveBtnClick();
    void CancelBtnClick();
    void PreviewBtnClick();
    void ViewAllBtnClick();
    void HelpRequested();
    void EndSession();
    void FormCloseQuery(bool& canClose);
    void FormClose();

    // True while the work folder's path still leads to the held work folder
    // (or that folder was removed from outside).
    // Otherwise the "Error" box says where the edits are (WorkFolderMovedMessage):
    // once for the change check, every time a save is refused for it
    // (`refusingSave`).
    bool WorkFolderInPlace(bool refusingSave);
    // Keeps the work folder at the close, naming its place on stderr.
    void KeepWorkFolder();
    void LoadEditorSetting();
    // The editor's program name in the label, "(none found)" without one.
    void ShowEditorName();
    void ShowModified();
    // Enables the buttons as the form's state offers them (Save once a
    // change was seen, Edit for an editable item, the rest always), or,
    // when not `offered`, disables them all.
    void OfferButtons(bool offered);
    // The tag of the selected item; NotEditableTag when none is selected.
    std::int32_t SelectedTag() const;
    // Saves the work folder into the book that was opened (SaveEpub) under
    // the busy cursor. True when the book was saved and the work folder did
    // not change meanwhile. Otherwise the window is to stay: a failure shows
    // the "Error" box, a change meanwhile the "Information" box (Modified
    // stays set), and a book the user chose to keep nothing more.
    bool SaveBook();
    // Checks the work folder while a save packs it, away from the UI thread,
    // `listing` being the save's own listing of it: the names of every file,
    // the container, the package documents and the XML of the files added or
    // changed since the open. Nothing when no error was found; else the
    // question that the save asks before it replaces the book: the "Confirm"
    // box that lists them, true for Yes.
    std::function<bool()> SaveCheckQuestion(const TFolderListing& listing);
    // After the open of a book whose packing has errors: the "Information"
    // box says what is wrong, and the book counts as changed, so that one
    // save repacks it.
    void TellBadPacking();
    // Asks `question` in a "Confirm" box (Yes and No, No the default) while
    // a long work waits for the answer, the busy cursor lifted; true for Yes.
    bool AskDuringWork(TBoxIcon icon, const std::string& question);
    // Starts the desktop's default program for `uri`; when none can be found
    // or started, the "Information" box says so and names what to open by hand.
    void OpenOrTellHow(const std::string& uri);
    // A close from outside or the session's end while a handler waits in a
    // box or dialog: the box is answered as Esc would, and the close runs
    // once the outermost handler has returned; a close under way becomes the
    // session's when the session ends.
    void CloseAfterHandler(TCloseReason reason);
    // True once the session ends.
    bool SessionEnds() const { return Reason == TCloseReason::SessionEnd; }
    // Runs `handler` as Handle says: errors shown in the general error box,
    // a close from outside that arrived meanwhile, and the events that
    // waited for a long work, carried out once the outermost handler has
    // returned. True when the handler raised nothing.
    template <typename THandler> bool Run(THandler&& handler);
    // Shows a box of the view. When events that waited for a long work are
    // still to be carried out, they are, as the face's modal loop would
    // have delivered them while the box was up: a close request and the end
    // of the session end the box and wait for the handler, Esc ends the
    // box, other input is lost on the box; the box, ended before it could
    // be seen, is not shown and answers as Esc would. The caption shows no
    // percent of a long work while the box is up.
    TBoxAnswer ShowBox(TBoxIcon icon, const std::string& title, const std::string& text,
                       TBoxButtons buttons = TBoxButtons::Ok, TBoxAnswer defaultAnswer = TBoxAnswer::Ok);
    // Carries out the events that waited for a long work, in the order they
    // came, as the window's loop would (`boxUp` false) or a box's modal
    // loop (see ShowBox). True when one of them ended the box.
    bool CarryOutWaitingEvents(bool boxUp);
    // The UI thread's part while a long work runs: shows the percent done
    // in the caption and lets the view handle its waiting events.
    void PumpDuringWork(int percent);

    // TOpenWindow
    bool ChooseEpub(std::string& path) override;
    void ShowError(const std::string& text) override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void CloseWindow() override;
    void BookOpened() override;
    TKeptEditsAnswer AskKeptEdits(const std::string& question) override;
    // Runs `work` on worker threads under the busy cursor (TBackgroundWork),
    // the caption showing the percent done, then put back, and every button
    // disabled, then offered again as the form's state says (OfferButtons). Handle says what
    // becomes of the events that arrive meanwhile. Raises what `work` raises.
    void RunLongWork(const std::function<void(const TJobOptions& jobs)>& work) override;

    TMainFormView& View;
    std::vector<std::string> Arguments;
    std::string CurrentCaption = InitialCaption;
    std::string EditorPath;

    // The rest of the open book's state.
    TStringList BookFiles;           // FileList as the open left it: the book's own files, packed whatever their names
    TStampsByPath OpenedFileStamps;  // the book's files as the open's listing stamped them
    std::vector<TFileRecord> FileTimes;  // one per FileList entry; empty while it is absent
    std::vector<std::int32_t> ItemTags;  // per list item: its FileList index, or NotEditableTag
    // The last listing of the work folder in the order the walk gave it, and
    // the order that sorts it: an unchanged listing is not collated again.
    TStringList LastListing;
    std::vector<std::size_t> LastListingOrder;
    bool Modified = false;             // a change was seen; never cleared by the check
    bool OpenCancelled = false;        // "Open EPUB" was cancelled: no book was named
    bool BookWasOpened = false;        // the open ended with the book's files listed
    bool WorkFolderMovedTold = false;  // the box said that the work folder was moved or replaced

    TFormPhase Phase = TFormPhase::Running;
    TFormPhase PhaseUnderWork = TFormPhase::Running;  // the phase a long work came from
    TCloseReason Reason = TCloseReason::FromOutside;  // of the close waiting or under way; SessionEnd for good
    int HandlerDepth = 0;                             // handlers running now (nested ones from a modal loop count too)

    // An event that arrived while a long work ran: a close request, or one
    // of Handle's.
    struct TWaitingEvent {
        bool closeRequest = false;  // else `event`
        TFormEvent event = TFormEvent::Tick;
    };
    std::vector<TWaitingEvent> WaitingEvents;  // in the order they came
    int ShownPercent = -1;                     // in the caption now; -1: none shown
    TBackgroundWork Background{[this](int percent) { PumpDuringWork(percent); }};
};
