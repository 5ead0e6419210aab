// What the form asks of a window: the few things that only a screen can do.
//
// The form (TMainForm) holds the state of the open book and every rule of the
// window; a face (the Qt window on Linux, the Win32 window on Windows, a
// recording view in the tests) draws the controls, forwards their events to
// the form and carries out these requests. A face decides no text, no enabled
// state and no meaning of an event: the form gives them all.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The controls of the window (form_layout.h places them); the form enables
// and captions the buttons.
enum class TControl {
    FilesLbl,
    LstBx,
    EditBtn,
    EditorLabel,
    EditorLabel2,
    ChooseEditorButton,
    ViewAllBtn,
    PreviewBtn,
    SaveBtn,
    CancelBtn,
};

// A message box: its icon and its buttons, and how it was answered. Esc and
// the box's own close button answer as EscapeAnswer says.
enum class TBoxIcon { Error, Question, Information, Warning };
enum class TBoxButtons { Ok, YesNo, YesNoCancel };
enum class TBoxAnswer { Ok, Yes, No, Cancel };

// How a box with `buttons` answers Esc: Ok for OK alone, No for Yes/No,
// Cancel for Yes/No/Cancel.
inline TBoxAnswer EscapeAnswer(TBoxButtons buttons)
{
    switch (buttons) {
    case TBoxButtons::Ok: return TBoxAnswer::Ok;
    case TBoxButtons::YesNo: return TBoxAnswer::No;
    case TBoxButtons::YesNoCancel: break;
    }
    return TBoxAnswer::Cancel;
}

// One item of the file list.
struct TListItem {
    std::string text;     // the path below the work folder
    std::string toolTip;  // the whole path
};

// A file-open dialog as the form wants it.
struct TFileDialogRequest {
    std::string title;
    std::string filterName;     // "EPUB files"
    std::string pattern;        // "*.epub"; empty: every file
    std::string initialFolder;  // empty: the dialog's own choice
    bool mustExist = true;      // false: a typed name of a missing file is taken as it is
    // Asked before the dialog accepts a file: empty accepts it; otherwise
    // the text is shown in a box titled as the dialog, and the dialog stays
    // open for another choice.
    std::function<std::string(const std::string& path)> check;
};

class TMainFormView {
public:
    virtual ~TMainFormView() = default;

    virtual void SetCaption(const std::string& caption) = 0;

    // Replaces the list's items; the selection is then SelectItem's.
    virtual void SetItems(const std::vector<TListItem>& items) = 0;
    // Selects the item at `index`; -1 selects none.
    virtual void SelectItem(int index) = 0;
    // The selected item's index; -1 when none is selected.
    virtual int SelectedItem() const = 0;

    virtual void EnableButton(TControl button, bool enabled) = 0;
    virtual void SetButtonCaption(TControl button, const std::string& caption) = 0;
    // The bold label that names the editor.
    virtual void SetEditorName(const std::string& name) = 0;

    // Shows a modal message box and returns its answer. While it is up, the
    // face goes on delivering ticks and the end of the session to the form.
    virtual TBoxAnswer ShowBox(TBoxIcon icon, const std::string& title, const std::string& text,
                               TBoxButtons buttons = TBoxButtons::Ok, TBoxAnswer defaultAnswer = TBoxAnswer::Ok) = 0;
    // Shows a modal file-open dialog: true and the chosen file's full path,
    // or false when the user cancels.
    virtual bool ChooseFile(const TFileDialogRequest& dialog, std::string& path) = 0;
    // Answers the box or dialog that is up, if any, as Esc would. True when
    // one was up.
    virtual bool EndModal() = 0;

    // The busy cursor, shown while `busy` is true.
    virtual void SetBusy(bool busy) = 0;
    // Called on the UI thread while a long work runs on other threads:
    // handles the events waiting now that are no user input (repaints,
    // timers, the end of the session, a close asked for by the system) and
    // returns at once. Key presses and mouse clicks stay queued; they are
    // handled after the work, as they would have been had it run on the UI
    // thread. A view without a loop of its own does nothing.
    virtual void ProcessPendingEvents() {}
    // Stops the one-second tick.
    virtual void StopTimer() = 0;
    // Hides the window at once, before a long wipe (it stays until it is closed).
    virtual void HideWindow() = 0;
    // Asks the window to close: the face calls the form's Close(FromOutside) and
    // closes the window when it answers true.
    virtual void CloseWindow() = 0;
};

// The view's busy cursor for as long as it lives.
class TBusyCursor {
public:
    explicit TBusyCursor(TMainFormView& view) : View(view) { View.SetBusy(true); }
    ~TBusyCursor() { View.SetBusy(false); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TMainFormView& View;
};

// The busy cursor lifted, for as long as it lives, while a question is up in
// the middle of a packing.
class TBusyCursorLifted {
public:
    explicit TBusyCursorLifted(TMainFormView& view) : View(view) { View.SetBusy(false); }
    ~TBusyCursorLifted() { View.SetBusy(true); }
    TBusyCursorLifted(const TBusyCursorLifted&) = delete;
    TBusyCursorLifted& operator=(const TBusyCursorLifted&) = delete;

private:
    TMainFormView& View;
};
