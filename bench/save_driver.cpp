// Times what the window's checks add to a save of a real, open book.
//
//   save_driver BOOK CALLS
//
// Builds the real form on BOOK with a view that shows nothing, lets it open
// the book as the program does, rewrites one page (the first .xhtml file of
// the list, still well-formed) and lets a tick see it. Then times CALLS runs
// of the checks exactly as the save runs them (CheckFolder on the listing
// the save takes anyway: every name, the container and package documents,
// the XML of the files changed since the open) after a warm-up run (see
// timing.h), and then one whole save, which runs them once more before it
// packs. Prints the timing line, then
// "save_ms S". Exit status 1 when the book did not open, a check found an
// error, or the save did not go through. The book is rewritten; the work
// folder under Documents is left for whoever runs this to remove.
#include "app/core/main_form.h"
#include "check/checker.h"
#include "no_view.h"
#include "timing.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The work folder's files with their stamps, as the form and the save list them.
TFolderListing ListingOf(const std::string& folder)
{
    TFolderListing listing;
    TSourceFolder(folder).List("*.*", listing.Files, &listing.Stamps);
    return listing;
}

// The first page of the list: the file the edit goes to.
std::string FirstPage(const TStringList& files)
{
    for (const std::string& path : files)
        if (path.size() > 6 && path.compare(path.size() - 6, 6, ".xhtml") == 0)
            return path;
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc == 3 ? Bench::CallCount(argv[2]) : 0;
    if (calls == 0) {
        std::fprintf(stderr, "usage: save_driver BOOK CALLS\n");
        return 2;
    }
    Bench::TNoView view("save_driver");
    TMainForm form(view, std::vector<std::string>{argv[1]});
    form.Handle(TFormEvent::Shown);
    if (!form.GetFileList()) {
        std::fprintf(stderr, "save_driver: the book did not open\n");
        return 1;
    }
    const TStringList bookFiles = *form.GetFileList();
    const TFolderListing atOpen = ListingOf(form.GetWorkFolder());
    TStampsByPath opened;
    for (std::size_t index = 0; index < atOpen.Files.size(); ++index)
        opened.emplace(atOpen.Files[index], atOpen.Stamps[index]);
    const std::string page = FirstPage(bookFiles);
    if (page.empty()) {
        std::fprintf(stderr, "save_driver: the book has no page\n");
        return 1;
    }
    SaveTextToFile(page, "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                         "<body><p>An edited page.</p></body></html>\n");
    form.Handle(TFormEvent::Tick);

    const TFolderListing listing = ListingOf(form.GetWorkFolder());
    TCheckOptions options;
    options.Listing = &listing;
    options.BookFiles = &bookFiles;
    options.KnownFiles = &opened;
    std::size_t errors = 0;
    Bench::TimeCalls(calls, [&] { errors = ErrorCount(CheckFolder(form.GetWorkFolder(), options)); });
    if (errors > 0) {
        std::fprintf(stderr, "save_driver: the checks found %zu errors\n", errors);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    form.Handle(TFormEvent::SaveClicked);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (form.IsModified()) {
        std::fprintf(stderr, "save_driver: the save did not go through\n");
        return 1;
    }
    std::printf("save_ms %.4f\n", ms);
    return 0;
}
