/*
 * Takes a form and its recording view through what a real window does, construction, attaching and
 * Shown, so that a test starts with the open finished.
 */
#include "form_fixture.h"

#include "support/tempdir.h"

namespace FormTest {

TMainForm& TFormTest::OpenForm(const std::vector<std::string>& arguments)
{
    Form = std::make_unique<TMainForm>(view(), arguments);
    view().Attach(*Form);
    Send(TFormEvent::Shown);
    EXPECT_FALSE(Form->IsOpenPending());
    view().BusyChanges.clear();  // the open's busy cursor is no part of what follows
    return *Form;
}

void TFormTest::NewWindow()
{
    // The form goes first, since it works on the view replaced next.
    Form.reset();
    View = std::make_unique<TRecordingView>();
}

TMainForm& TFormTest::OpenAndEdit(const TBookFiles& files, const std::string& file, const std::string& edit, bool tick)
{
    Book = MakeBook("book.epub", files);
    Original = TestSupport::ReadFile(Book);
    TMainForm& form = OpenForm({Book});
    Work = form.GetWorkFolder();
    EXPECT_FALSE(Work.empty());
    TestSupport::WriteFile(Work + file, edit);
    if (tick)
        Send(TFormEvent::Tick);
    // An edit on disk alone changes nothing: the form learns of it from a tick.
    EXPECT_EQ(form.IsModified(), tick);
    return form;
}

}  // namespace FormTest
