// Times the window's change check on a real, open book.
//
//   tick_driver BOOK CALLS
//
// Builds the real form on BOOK, with a view that shows nothing, lets it open
// the book as the program does (the book is unpacked into a work folder
// under Documents), then times CALLS ticks with nothing changed, in this one
// process after a warm-up call (see timing.h).
// The form is not closed: its wipe of the work folder (zeros, then a flush)
// is no part of a tick, and whoever runs this removes the folder. Prints
// "files N" before the timing line. Exit status 1 when the book did not open
// or a tick saw a change.
#include "app/core/main_form.h"
#include "timing.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A view that shows nothing and answers every box and dialog as Esc would.
class TNoView : public TMainFormView {
public:
    void SetCaption(const std::string&) override {}
    void SetItems(const std::vector<TListItem>&) override {}
    void SelectItem(int index) override { selected_ = index; }
    int SelectedItem() const override { return selected_; }
    void EnableButton(TControl, bool) override {}
    void SetButtonCaption(TControl, const std::string&) override {}
    void SetEditorName(const std::string&) override {}
    TBoxAnswer ShowBox(TBoxIcon, const std::string&, const std::string& text, TBoxButtons,
                       TBoxAnswer) override
    {
        std::fprintf(stderr, "tick_driver: %s\n", text.c_str());
        return TBoxAnswer::Cancel;
    }
    bool ChooseFile(const TFileDialogRequest&, std::string&) override { return false; }
    bool EndModal() override { return false; }
    void SetBusy(bool) override {}
    void StopTimer() override {}
    void HideWindow() override {}
    void CloseWindow() override {}

private:
    int selected_ = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc == 3 ? Bench::CallCount(argv[2]) : 0;
    if (calls == 0) {
        std::fprintf(stderr, "usage: tick_driver BOOK CALLS\n");
        return 2;
    }
    TNoView view;
    TMainForm form(view, std::vector<std::string>{argv[1]});
    form.Handle(TFormEvent::Shown);
    if (!form.GetFileList()) {
        std::fprintf(stderr, "tick_driver: the book did not open\n");
        return 1;
    }
    std::printf("files %zu\n", form.GetFileList()->size());
    Bench::TimeCalls(calls, [&] { form.Handle(TFormEvent::Tick); });
    if (form.IsModified()) {
        std::fprintf(stderr, "tick_driver: a tick saw a change in an untouched folder\n");
        return 1;
    }
    return 0;
}
