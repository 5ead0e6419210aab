// What the form tests share: a private desktop for each test, a recording
// view, and a form on it whose window was shown (the open has run).
#pragma once

#include "recording_view.h"
#include "support/desktop.h"

#include <memory>
#include <string>
#include <vector>

namespace FormTest {

using TestSupport::SmallBook;
using TestSupport::SmallStyledBook;
using TestSupport::TBookFiles;

class TFormTest : public TestSupport::TPrivateDesktopTest {
protected:
    // A form on these arguments, its window shown: returns once the open has
    // run (answered from the script set up before). The busy cursor's record
    // starts after the open.
    TMainForm& OpenForm(const std::vector<std::string>& arguments);
    // A form on a new book of `files` at Books() + "book.epub"; with an edit of
    // `file` written into the work folder and, when `tick`, seen by a tick.
    TMainForm& OpenAndEdit(const TBookFiles& files, const std::string& file, const std::string& edit, bool tick);

    // A fresh view for the next OpenForm (tests that open several windows),
    // the last form gone.
    void NewWindow();

    // Delivers an event as a face does.
    void Send(TFormEvent event) { Form->Handle(event); }
    // The user closes the window from its title bar (or Alt+F4).
    void UserCloses() { view().CloseWindow(); }

    // The form's state as the buttons show it: Save enabled and the
    // caption of CancelBtn.
    bool SaveEnabled() { return view().Enabled[TControl::SaveBtn]; }
    bool EditEnabled() { return view().Enabled[TControl::EditBtn]; }
    std::string CancelCaption() { return view().Captions[TControl::CancelBtn]; }

    TRecordingView& view() { return *View; }

    std::unique_ptr<TRecordingView> View = std::make_unique<TRecordingView>();  // outlives the form
    std::unique_ptr<TMainForm> Form;
    std::string Book;      // OpenAndEdit's book
    std::string Original;  // its bytes before the open
    std::string Work;      // its work folder
};

}  // namespace FormTest
