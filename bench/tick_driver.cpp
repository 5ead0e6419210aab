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
#include "no_view.h"
#include "timing.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int calls = argc == 3 ? Bench::CallCount(argv[2]) : 0;
    if (calls == 0) {
        std::fprintf(stderr, "usage: tick_driver BOOK CALLS\n");
        return 2;
    }
    Bench::TNoView view("tick_driver");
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
