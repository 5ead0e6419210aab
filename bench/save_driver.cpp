// Times the window's save of a real, open book with one page changed.
//
//   save_driver BOOK ROUNDS
//   save_driver --form BOOK
//
// Builds the real form on BOOK with a view that shows nothing, lets it open
// the book as the program does, changes one page (a paragraph added before
// the end of the body of the first .xhtml file of the list, still
// well-formed) and lets a tick see it.
//
// With ROUNDS: ROUNDS times, saves the work folder into BOOK as the
// window's save does (SaveEpub, its job options, the book that the open
// took), in turn without and with the window's checks beside the packing
// (CheckFolder as the window runs it: every name, the container and package
// documents, the XML of the files changed since the open). Prints
// "plain_ms P checked_ms C", the medians.
//
// With --form: the form's own save, once, the first after the open, as a
// click of the window's Save button gives it (TFormEvent::SaveClicked: the
// form's book, job options and checks), timed from the click until the
// handler returns, the new book in place. Prints "save_ms S".
//
// Exit status 1 when the book did not open, a check found an error, or a
// save did not go through. The book is rewritten; the work folder under
// Documents is left for whoever runs this to remove.
#include "app/core/main_form.h"
#include "app/core/save_epub.h"
#include "check/checker.h"
#include "zip/memory.h"
#include "no_view.h"
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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

// Adds a paragraph before the page's "</body>"; false when it has none.
bool EditPage(const std::string& page)
{
    std::ostringstream text;
    text << std::ifstream(page, std::ios::binary).rdbuf();
    std::string edited = text.str();
    const std::size_t end = edited.rfind("</body>");
    if (end == std::string::npos)
        return false;
    edited.insert(end, "<p>An edited paragraph.</p>\n");
    TMemory buffer;
    buffer.SetData(edited.data(), static_cast<std::int64_t>(edited.size()));
    buffer.SaveToFile(page);
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Saves the form's work folder `rounds` times by SaveEpub, in turn without
// and with the window's checks; prints the medians. The exit status.
int TimeSaves(TMainForm& form, const char* bookPath, int rounds)
{
    // What the window knows of the book from its open.
    const TStringList bookFiles = *form.GetFileList();
    TStampsByPath opened;
    {
        TFolderListing atOpen;
        TSourceFolder(form.GetWorkFolder()).List("*.*", atOpen.Files, &atOpen.Stamps);
        for (std::size_t index = 0; index < atOpen.Files.size(); ++index)
            opened.emplace(atOpen.Files[index], atOpen.Stamps[index]);
    }
    TOpenedFile book;
    if (!book.Take(bookPath, Platform::OpenBook(bookPath))) {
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

// Clicks the form's Save button once and times it. A save that went through
// leaves the form unmodified; any box (an error, a question answered as Esc
// would) leaves it modified. The exit status.
int TimeFormSave(TMainForm& form)
{
    const auto start = std::chrono::steady_clock::now();
    form.Handle(TFormEvent::SaveClicked);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (form.IsModified()) {
        std::fprintf(stderr, "save_driver: the form's save did not go through\n");
        return 1;
    }
    std::printf("save_ms %.4f\n", took.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool formSave = argc == 3 && std::strcmp(argv[1], "--form") == 0;
    const int rounds = argc == 3 && !formSave ? Bench::CallCount(argv[2]) : 0;
    if (!formSave && rounds == 0) {
        std::fprintf(stderr, "usage: save_driver BOOK ROUNDS\n       save_driver --form BOOK\n");
        return 2;
    }
    const char* bookPath = formSave ? argv[2] : argv[1];
    Bench::TNoView view("save_driver");
    TMainForm form(view, std::vector<std::string>{bookPath});
    form.Handle(TFormEvent::Shown);
    if (!form.GetFileList()) {
        std::fprintf(stderr, "save_driver: the book did not open\n");
        return 1;
    }
    const std::string page = FirstPage(*form.GetFileList());
    if (page.empty() || !EditPage(page)) {
        std::fprintf(stderr, "save_driver: the book has no page to change\n");
        return 1;
    }
    form.Handle(TFormEvent::Tick);
    if (!form.IsModified()) {
        std::fprintf(stderr, "save_driver: the tick did not see the changed page\n");
        return 1;
    }
    return formSave ? TimeFormSave(form) : TimeSaves(form, bookPath, rounds);
}
