// TMainForm: the one window of Quorl EPUB and the state of the open book.
//
// The window lists the files of the book's work folder, offers the text files
// to an external editor, and notices within a second, by listing the folder
// again, that a file was added, removed, renamed or rewritten. Its handlers
// only turn the core's results into controls and messages; every one of them
// runs through RunGuarded, so an error it raises ends in the general error box.
#pragma once

#include "app/core/open_epub.h"
#include "app/file_stamp.h"
#include "platform/signals.h"
#include "zip/files.h"
#include "zip/memory.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The tag of a list item whose file is not offered to the editor.
inline constexpr std::int32_t NotEditableTag = 2147483647;

// True when the file is offered to the editor: its extension is one of
// .css .htm .html .ncx .opf .xhtml .xml .xpgt, case ignored.
bool IsEditableFile(const std::string& path);

// A file dialog (Qt's own, not the desktop's) that refuses a chosen file
// that `accepts` turns down: a warning names the file, says why (`refusal`),
// and the dialog stays open for another choice. Folders and names of no file
// are left to the dialog: it enters a folder, and its file mode decides
// whether a missing name is taken.
class TCheckedFileDialog : public QFileDialog {
public:
    TCheckedFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                       std::function<bool(const std::string& path)> accepts, std::string refusal);
    void accept() override;

private:
    std::function<bool(const std::string& path)> Accepts;
    std::string Refusal;
};

// The file list: a single-selection list that, as the list box of a dialog,
// keeps its one selected item when the blank area below the items is clicked
// or the selected item is Ctrl+clicked (or gets Ctrl+Space).
class TFileListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};

// The window holds the state of the open book as TOpenState gives it
// (OpenPending, EpubFileName, WorkFolder, FileList, OpenedBook), and lends
// the open its dialog, error box, caption and close through TOpenWindow.
class TMainForm : public QWidget, private TOpenState, private TOpenWindow {
public:
    // Builds the window (caption "Quorl EPUB", fixed client area, centred on
    // the screen), starts the one-second change check and loads the editor
    // setting. `arguments` are the command-line arguments after the program's
    // name and Qt's own options; exactly one names the book to open. The book
    // is opened once, right after the window is first shown.
    explicit TMainForm(std::vector<std::string> arguments, QWidget* parent = nullptr);

    // Controls, in the order of the form.
    // "Open EPUB": refuses a file that cannot be opened for reading and
    // writing (read-only, not a regular file).
    TCheckedFileDialog* OpenDlg;
    QLabel* FilesLbl;
    // Item text: path below WorkFolder; tooltip: the full path; Qt::UserRole: the tag.
    TFileListBox* LstBx;
    QPushButton* EditBtn;
    QLabel* EditorLabel;
    QLabel* EditorLabel2;
    QPushButton* ChooseEditorButton;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    // "Choose Text Editor": refuses an existing file that the user may not
    // run; takes a name typed for a file that does not exist.
    TCheckedFileDialog* OpenDialog;
    QPushButton* ViewAllBtn;
    QPushButton* PreviewBtn;

    // Handlers.
    // Asked before every close: with Modified set, "Confirm" asks whether to
    // save (Yes saves, and a failed save refuses the close; No closes; Cancel
    // refuses). A close that neither button asked for first runs the change
    // check once more, so an edit no tick has seen yet is asked about. When
    // the session ends, nothing is asked. `canClose` arrives true.
    void FormCloseQuery(bool& canClose);
    // Stops the change check, hides the window, wipes the work folder (kept,
    // its path on stderr, when the session ends with changes unsaved),
    // releases the book's state, so that nothing running later finds a book,
    // and sweeps the temporary copies of books but the book itself
    // (SweepTempCopies). Runs once.
    void FormClose();
    // Enables EditBtn exactly when a selected item carries an editable file.
    void LstBxClick();
    // Edits the selected file when EditBtn is enabled; else nothing. Also
    // Enter (Return) on the list.
    void LstBxDblClick();
    // Starts the editor, detached, with the selected file's full path as its
    // one argument; nothing for no selection or a file that is not editable.
    // With no editor known yet, lets the user choose one first. An editor
    // that cannot be started raises `Cannot start the editor "<path>":
    // <the system's reason>`, for the general error box.
    void EditBtnClick();
    // "Cancel Changes" (Modified set): closes without saving or asking.
    // "Close": runs the change check once more first; a change it finds
    // makes the close ask "Confirm".
    void CancelBtnClick();
    // Packs the work folder into the book and closes the window. A book
    // changed by another program since it was opened is replaced only after
    // "Confirm" (No keeps the window); a book whose path now leads elsewhere
    // is not saved. A failed save says why in the "Error" box and leaves the
    // window open, Modified set and the work folder as it is; so does a save
    // during which files of the work folder changed, in the "Information" box.
    void SaveBtnClick();
    // The end from outside (SIGTERM, SIGHUP, SIGINT, the end of the desktop
    // session): closes the window without a question, answering any box or
    // dialog that is up as Esc would; changes not saved keep the work folder
    // (FormClose).
    void EndSession();
    // Lets the user choose the editor, shows its file name and stores its
    // path in the settings file; raises "Unable to write to <path>" when the
    // file cannot be written (the choice still holds for this run).
    void ChooseEditorButtonClick();
    // Packs the work folder, unsaved edits included, into a fresh temporary
    // copy (~quorl_epub<n>.epub) and starts the user's EPUB reader on it. With
    // no reader, no copy is made; with no reader, a failed packing (its copy
    // wiped) or a reader that cannot start, the "Information" box says so.
    // The book, Modified, the work folder and the buttons stay as they were.
    void PreviewBtnClick();
    // Opens the work folder in the desktop's file manager; when no program
    // can be found or started for it, the "Information" box says so and
    // gives the folder's path to open by hand.
    void ViewAllBtnClick();
    // Opens the help page (F1, the title bar's help button); when no program
    // can be found or started for it, the "Information" box says so and gives
    // the page's path (or its address, for the online page).
    void HelpRequested();

    // Opens the book, the first time only (see ::OpenEpub): from the one
    // command-line argument, else from "Open EPUB"; a refused book shows its
    // message and closes the window.
    void OpenEpub();
    // Turns FileList into the list's items, records one stamp per file and
    // selects the first item. Expects the list box and FileTimes empty.
    void FillFileList();
    // One tick of the change check: lists the work folder again and sets
    // Modified (never clears it) when the set of files or any file's stamp,
    // size or full-resolution last-write time differs from the record; keeps
    // SaveBtn and CancelBtn in step with Modified. Nothing before a book is open.
    void CheckForChanges();

    // Read-only views of the book's state.
    bool IsOpenPending() const { return OpenPending; }
    const std::string& GetEpubFileName() const { return EpubFileName; }
    const std::string& GetWorkFolder() const { return WorkFolder; }
    const TStringList* GetFileList() const { return FileList.get(); }
    const TMemory* GetFileTimes() const { return FileTimes.get(); }
    bool IsModified() const { return Modified; }
    const std::string& GetEditorPath() const { return EditorPath; }
    bool IsChecking() const { return Timer.isActive(); }
    // The program's exit status once the window has closed: 1 when a book
    // was named (on the command line or in "Open EPUB") but not opened
    // (refused, or an error raised while unpacking it); 0 otherwise.
    int ExitStatus() const;
    // The factor by which the form's positions and sizes were scaled so that
    // every caption fits (1 when all fit as given).
    double LayoutScale() const { return Scale; }
    // The settings file: the settings folder + "quorl_epub_settings.ini".
    static std::string SettingsFileName();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Turns the title bar's help button into help at once: the what's-this
    // mode, with its cursor, is never entered.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The two captions of CancelBtn: before and after a change was seen.
    static constexpr const char* CloseCaption = "Close";
    static constexpr const char* CancelChangesCaption = "Cancel Changes";

    void FormCreate();
    void CreateControls();
    void PlaceControls();
    void ConnectHandlers();
    void LoadEditorSetting();
    void ShowEditorName();
    void ShowModified();
    // The tag of the selected item; NotEditableTag when none is selected.
    std::int32_t SelectedTag() const;
    // Starts the desktop's default program for `uri`; when none can be found
    // or started, the "Information" box says so and names what to open by hand.
    void OpenOrTellHow(const std::string& uri);
    // Calls `handler` on `signal` of `sender`, through RunGuarded.
    template <typename TSender, typename TSignal>
    void Route(TSender* sender, TSignal signal, void (TMainForm::*handler)());

    // TOpenWindow
    bool ChooseEpub(std::string& path) override;
    void ShowError(const std::string& text) override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void CloseWindow() override;
    void BookOpened() override;

    // Saving and closing.
    // SIGTERM, SIGHUP, SIGINT and the end of the desktop session call EndSession.
    void ConnectEndOfSession();
    // Saves the work folder into the book that was opened (SaveEpub) under
    // the busy cursor. True when the book was saved and the work folder did
    // not change meanwhile. Otherwise the window is to stay: a failure shows
    // the "Error" box, a change meanwhile the "Information" box (Modified
    // stays set), and a book the user chose to keep nothing more.
    bool SaveBook();
    // Asks "Confirm" whether a book changed by another program since it was
    // opened is to be replaced; true for Yes.
    bool ConfirmReplacingChangedBook();
    // The close that SaveBtn or CancelBtn asks for: no second change check.
    void CloseByButton();

    std::vector<std::string> Arguments;
    QTimer Timer;
    double Scale = 1;
    std::string EditorPath;

    // The rest of the open book's state.
    TStringList BookFiles;  // FileList as the open left it: the book's own files, packed whatever their names
    std::unique_ptr<TMemory> FileTimes;  // 8-byte stamp per FileList entry; absent with it
    std::vector<TFileDetail> FileDetails;  // size and full-resolution time per entry
    bool Modified = false;  // a change was seen; never cleared by the check
    bool OpenCancelled = false;  // "Open EPUB" was cancelled: no book was named
    bool BookWasOpened = false;  // the open ended with the book's files listed

    bool ButtonClose = false;    // the close under way was asked for by SaveBtn or CancelBtn
    bool SessionEnding = false;  // EndSession ran: ask nothing, keep unsaved changes
    bool Closed = false;         // FormClose has run: the window's one life is over
    std::unique_ptr<Platform::TEndSignalWatcher> EndSignals;
};
