#include "form_fixture.h"

#include "support/tempdir.h"

namespace FormTest {

TMainForm& TFormTest::OpenForm(const std::vector<std::string>& arguments)
{
    form_ = std::make_unique<TMainForm>(view(), arguments);
    view().Attach(*form_);
    Send(TFormEvent::Shown);
    EXPECT_FALSE(form_->IsOpenPending());
    view().BusyChanges.clear();  // the open's busy cursor is no part of what follows
    return *form_;
}

void TFormTest::NewWindow()
{
    form_.reset();
    view_ = std::make_unique<TRecordingView>();
}

TMainForm& TFormTest::OpenAndEdit(const TBookFiles& files, const std::string& file, const std::string& edit,
                                  bool tick)
{
    book_ = MakeBook("book.epub", files);
    original_ = TestSupport::ReadFile(book_);
    TMainForm& form = OpenForm({book_});
    work_ = form.GetWorkFolder();
    EXPECT_FALSE(work_.empty());
    TestSupport::WriteFile(work_ + file, edit);
    if (tick)
        Send(TFormEvent::Tick);
    EXPECT_EQ(form.IsModified(), tick);
    return form;
}

}  // namespace FormTest
