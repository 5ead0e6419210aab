// Times what the window's checks add to a save of a real, open book.
//
//   save_driver BOOK ROUNDS
//
// Builds the real form on BOOK with a view that shows nothing, lets it open
// the book as the program does, rewrites one page (the first .xhtml file of
// the list, still well-formed) and lets a tick see it. Then, ROUNDS times,
// saves the work folder into BOOK as the window's save does (SaveEpub, its
// job options, the book that the open took), in turn without and with the
// window's checks beside the packing (CheckFolder as the window runs it:
// every name, the container and package documents, the XML of the files
// changed since the open). Prints "plain_ms P checked_ms C", the medians.
// Exit status 1 when the book did not open, a check found an error, or a
// save did not go through. The book is rewritten; the work folder under
// Documents is left for whoever runs this to remove.
#include "app/core/main_form.h"
#include "app/core/save_epub.h"
#include "check/checker.h"
#include "no_view.h"
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The first page of the list: the file the edit goes to.
std::string FirstPage(const TStringList& files)
{
    for (const std::string& path : files)
        if (path.size() > 6 && path.compare(path.size() - 6, 6, ".xhtml") == 0)
            return path;
    return "";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc == 3 ? Bench::CallCount(argv[2]) : 0;
    if (rounds == 0) {
        std::fprintf(stderr, "usage: save_driver BOOK ROUNDS\n");
        return 2;
    }
    Bench::TNoView view("save_driver");
    TMainForm form(view, std::vector<std::string>{argv[1]});
    form.Handle(TFormEvent::Shown);
    if (!form.GetFileList()) {
        std::fprintf(stderr, "save_driver: the book did not open\n");
        return 1;
    }
    // What the window knows of the book from its open.
    const TStringList bookFiles = *form.GetFileList();
    TStampsByPath opened;
    {
        TFolderListing atOpen;
        TSourceFolder(form.GetWorkFolder()).List("*.*", atOpen.Files, &atOpen.Stamps);
        for (std::size_t index = 0; index < atOpen.Files.size(); ++index)
            opened.emplace(atOpen.Files[index], atOpen.Stamps[index]);
    }
    const std::string page = FirstPage(bookFiles);
    if (page.empty()) {
        std::fprintf(stderr, "save_driver: the book has no page\n");
        return 1;
    }
    SaveTextToFile(page, "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
                         "<body><p>An edited page.</p></body></html>\n");
    form.Handle(TFormEvent::Tick);

    TOpenedFile book;
    if (!book.Take(argv[1], Platform::OpenBook(argv[1]))) {
        std::fprintf(stderr, "save_driver: the book cannot be opened for saving\n");
        return 1;
    }
    const TSourceFolder folder(form.GetWorkFolder());
    TPackOptions options;
    options.BookFiles = &bookFiles;
    std::size_t errors = 0;
    TSaveQuestions checked;
    checked.CheckFolder = [&](const TFolderListing& listing) -> std::function<bool()> {
        TCheckOptions checkOptions;
        checkOptions.BookFiles = &bookFiles;
        checkOptions.KnownFiles = &opened;
        checkOptions.Listing = &listing;
        errors += ErrorCount(CheckFolder(folder, checkOptions));
        return {};
    };
    std::vector<double> plainMs, checkedMs;
    for (int round = 0; round < rounds; ++round) {
        for (const bool withChecks : {false, true}) {
            std::string reason;
            bool replaced = false;
            const auto start = std::chrono::steady_clock::now();
            const TSaveResult result =
                SaveEpub(folder, book, withChecks ? checked : TSaveQuestions(), reason, replaced, options);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            if (result != TSaveResult::Saved) {
                std::fprintf(stderr, "save_driver: the save did not go through: %s\n", reason.c_str());
                return 1;
            }
            (withChecks ? checkedMs : plainMs).push_back(took.count());
        }
    }
    if (errors > 0) {
        std::fprintf(stderr, "save_driver: the checks found %zu errors\n", errors);
        return 1;
    }
    std::printf("plain_ms %.4f checked_ms %.4f\n", Median(plainMs), Median(checkedMs));
    return 0;
}
