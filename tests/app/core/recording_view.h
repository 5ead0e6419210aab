// A view of the form for tests without a display: it records what the form
// shows and answers its boxes and file dialogs from a script. An answer may
// deliver events to the form while its box is up, as a face's modal loop
// does (a tick, the end of the session); so may the pumps of a long work.
#pragma once

#include "app/core/main_form.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace FormTest {

// What a message box showed.
struct TShownBox {
    TBoxIcon icon = TBoxIcon::Error;
    std::string title;
    std::string text;
    TBoxButtons buttons = TBoxButtons::Ok;
    TBoxAnswer defaultAnswer = TBoxAnswer::Ok;
};

class TRecordingView : public TMainFormView {
public:
    // The form this view belongs to: CloseWindow asks it.
    void Attach(TMainForm& form) { Form = &form; }

    // Script: the answers to the boxes and dialogs, in the order they come up.
    // Answers the next box with `answer`; `during` runs first, while the box is up.
    void AnswerBox(TBoxAnswer answer, std::function<void()> during = {});
    // Chooses `path` in the next file dialog as a user would: refused by the
    // dialog's check (its text recorded in Refusals), the dialog stays up
    // and takes the next dialog answer.
    void ChooseFile(const std::string& path, std::function<void()> during = {});
    // Cancels the next file dialog.
    void CancelDialog(std::function<void()> during = {});
    bool AllAnswered() const { return Answers.empty(); }
    // Runs `action` at the next ProcessPendingEvents, as events the face
    // delivers while a long work runs; one action per call, in order.
    void AtNextPump(std::function<void()> action) { PumpActions.push_back(std::move(action)); }

    // What was shown.
    std::string Caption;
    std::vector<std::string> CaptionsShown;  // each SetCaption, in order
    std::vector<TListItem> Items;
    int Selected = -1;
    std::map<TControl, bool> Enabled;
    std::map<TControl, std::string> Captions;
    std::string EditorName;
    std::vector<TShownBox> Boxes;
    std::vector<TFileDialogRequest> Dialogs;
    std::vector<std::string> Refusals;  // texts of files a dialog's check refused
    std::vector<bool> BusyChanges;      // each SetBusy, in order
    bool TimerStopped = false;
    bool Hidden = false;
    bool Closed = false;  // the form let the window close
    int CloseRequests = 0;
    int ModalDepth = 0;                // boxes and dialogs up now
    int Pumps = 0;                     // ProcessPendingEvents calls
    std::function<void()> WhenHidden;  // runs at HideWindow, when set

    // The item texts, in order.
    std::vector<std::string> ItemTexts() const;
    // The user selects an item (-1: none), as a click or an arrow key does.
    void UserSelects(int index);

    // TMainFormView
    void SetCaption(const std::string& caption) override
    {
        Caption = caption;
        CaptionsShown.push_back(caption);
    }
    void SetItems(const std::vector<TListItem>& items) override;
    void SelectItem(int index) override { Selected = index; }
    int SelectedItem() const override { return Selected; }
    void EnableButton(TControl button, bool enabled) override { Enabled[button] = enabled; }
    void SetButtonCaption(TControl button, const std::string& caption) override { Captions[button] = caption; }
    void SetEditorName(const std::string& name) override { EditorName = name; }
    TBoxAnswer ShowBox(TBoxIcon icon, const std::string& title, const std::string& text, TBoxButtons buttons,
                       TBoxAnswer defaultAnswer) override;
    bool ChooseFile(const TFileDialogRequest& dialog, std::string& path) override;
    bool EndModal() override;
    void SetBusy(bool busy) override { BusyChanges.push_back(busy); }
    void ProcessPendingEvents() override;
    void StopTimer() override { TimerStopped = true; }
    void HideWindow() override;
    void CloseWindow() override;

private:
    struct TAnswer {
        bool forBox = true;
        TBoxAnswer boxAnswer = TBoxAnswer::Ok;
        bool choose = false;  // dialogs: choose `path`, else cancel
        std::string path;
        std::function<void()> during;
    };
    TAnswer NextAnswer(const char* what);

    TMainForm* Form = nullptr;
    std::deque<TAnswer> Answers;
    std::deque<std::function<void()>> PumpActions;
    bool EndModalAsked = false;  // EndModal was asked while a box or dialog was up
};

}  // namespace FormTest
