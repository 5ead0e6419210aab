/*
 * Plays the user for a form under test. Scripted answers wait in one queue; each box or dialog
 * takes the front one, runs its callback with ModalDepth raised, then returns the answer. A
 * callback may send events back into the form, and an EndModal call made meanwhile overrides the
 * scripted answer.
 */
#include "recording_view.h"

#include <gtest/gtest.h>

namespace FormTest {

void TRecordingView::AnswerBox(TBoxAnswer answer, std::function<void()> during)
{
    Answers.push_back({true, answer, false, "", std::move(during)});
}

void TRecordingView::ChooseFile(const std::string& path, std::function<void()> during)
{
    Answers.push_back({false, TBoxAnswer::Ok, true, path, std::move(during)});
}

void TRecordingView::CancelDialog(std::function<void()> during)
{
    Answers.push_back({false, TBoxAnswer::Cancel, false, "", std::move(during)});
}

std::vector<std::string> TRecordingView::ItemTexts() const
{
    std::vector<std::string> texts;
    for (const TListItem& item : Items)
        texts.push_back(item.text);
    return texts;
}

void TRecordingView::UserSelects(int index)
{
    // Set before the event goes out, so SelectedItem already gives the new index while the form
    // handles it.
    Selected = index;
    Form->Handle(TFormEvent::SelectionChanged);
}

void TRecordingView::SetItems(const std::vector<TListItem>& items)
{
    Items = items;
    Selected = -1;
}

TRecordingView::TAnswer TRecordingView::NextAnswer(const char* what)
{
    // An empty script fails the test yet still returns a default, Ok for a box and cancel for a
    // dialog, which also ends ChooseFile's loop.
    if (Answers.empty()) {
        ADD_FAILURE() << "no answer scripted for " << what;
        return {};
    }
    TAnswer answer = std::move(Answers.front());
    Answers.pop_front();
    return answer;
}

TBoxAnswer TRecordingView::ShowBox(TBoxIcon icon, const std::string& title, const std::string& text,
                                   TBoxButtons buttons, TBoxAnswer defaultAnswer)
{
    Boxes.push_back({icon, title, text, buttons, defaultAnswer});
    const TAnswer answer = NextAnswer(("the box \"" + text + "\"").c_str());
    EXPECT_TRUE(answer.forBox) << "a dialog answer came to the box \"" << text << "\"";
    ++ModalDepth;
    if (answer.during)
        answer.during();
    --ModalDepth;
    // Cleared on use, so one EndModal ends one box; with nested boxes the inner one takes it.
    if (EndModalAsked) {
        EndModalAsked = false;
        return EscapeAnswer(buttons);
    }
    return answer.boxAnswer;
}

bool TRecordingView::ChooseFile(const TFileDialogRequest& dialog, std::string& path)
{
    Dialogs.push_back(dialog);
    // A refused path followed by a good one uses two answers: the first adds to Refusals, the
    // second sets path.
    for (;;) {
        const TAnswer answer = NextAnswer(("the dialog \"" + dialog.title + "\"").c_str());
        EXPECT_FALSE(answer.forBox) << "a box answer came to the dialog \"" << dialog.title << "\"";
        ++ModalDepth;
        if (answer.during)
            answer.during();
        --ModalDepth;
        if (EndModalAsked) {
            EndModalAsked = false;
            return false;
        }
        if (!answer.choose)
            return false;
        if (dialog.check) {
            if (std::string refusal = dialog.check(answer.path); !refusal.empty()) {
                Refusals.push_back(std::move(refusal));
                continue;
            }
        }
        path = answer.path;
        return true;
    }
}

bool TRecordingView::EndModal()
{
    // Setting the flag with nothing up would wrongly end the next box.
    if (ModalDepth == 0)
        return false;
    EndModalAsked = true;
    return true;
}

void TRecordingView::ProcessPendingEvents()
{
    ++Pumps;
    if (PumpActions.empty())
        return;
    // Removed before it runs, so an action that pumps again gets the next one, not itself.
    const std::function<void()> action = std::move(PumpActions.front());
    PumpActions.pop_front();
    action();
}

void TRecordingView::HideWindow()
{
    Hidden = true;
    if (WhenHidden)
        WhenHidden();
}

void TRecordingView::CloseWindow()
{
    ++CloseRequests;
    // A refused close leaves Closed false, so a later request asks the form again.
    if (!Closed && Form->Close(TCloseReason::FromOutside))
        Closed = true;
}

}  // namespace FormTest
