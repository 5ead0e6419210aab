#include "app/core/save_epub.h"

#include <future>
#include <map>
#include <tuple>

#include "app/core/open_epub.h"
#include "zip/epub_pack.h"
#include "zip/files.h"

namespace {

// Lets a save replace the opened book only with a Yes to the question about
// the folder (when there is one), only while the book's path leads to it, and
// only with the user's word when it was changed meanwhile; renews the book
// after the rename.
class TOpenedBookGuard : public Platform::TReplaceGuard {
public:
    TOpenedBookGuard(TOpenedFile& book, const std::function<bool()>& confirmChanged,
                     std::future<std::function<bool()>>& folderQuestion)
        : Book(book), ConfirmChanged(confirmChanged), FolderQuestion(folderQuestion)
    {
    }

    bool MayReplace(std::string& reason) override
    {
        if (FolderQuestion.valid()) {
            const std::function<bool()> ask = FolderQuestion.get();
            if (ask && !ask()) {
                Declined = true;
                reason = "the save was given up";
                return false;
            }
        }
        switch (Book.Check()) {
        case TOpenedFile::TState::Same: return true;
        case TOpenedFile::TState::Changed:
            if (!ConfirmChanged || ConfirmChanged())
                return true;
            Declined = true;
            reason = "the book was changed by another program and is kept";
            return false;
        case TOpenedFile::TState::Elsewhere: break;
        }
        reason = BookMovedReason;
        return false;
    }

    void Replaced(const Platform::TFile& file) override { Book.Renew(file); }

    bool Declined = false;  // the save was given up, or the book was changed and the user kept it

private:
    TOpenedFile& Book;
    const std::function<bool()>& ConfirmChanged;
    std::future<std::function<bool()>>& FolderQuestion;
};

// What a folder holds: each file's path with its size and full-resolution
// modification time (all zero for one that could not be looked up).
using TFolderRecord = std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::int32_t>>;

TFolderListing ListFolder(const TSourceFolder& folder)
{
    TFolderListing listing;
    folder.List("*.*", listing.Files, &listing.Stamps);
    return listing;
}

TFolderRecord RecordOf(const TFolderListing& listing)
{
    TFolderRecord record;
    for (std::size_t i = 0; i < listing.Files.size(); ++i) {
        const Platform::TFileStamp& stamp = listing.Stamps[i];
        record[listing.Files[i]] = {stamp.size, stamp.mtimeSeconds, stamp.mtimeNanoseconds};
    }
    return record;
}

}  // namespace

bool PackEpub(const TSourceFolder& folder, const std::string& book, std::string& failureReason, bool* bookReplaced,
              const TPackOptions& options)
{
    TPackOptions epub = options;
    epub.MimeType = EpubMimeType;
    return ZipFolder(folder, book, &failureReason, bookReplaced, epub);
}

TSaveResult SaveEpub(const TSourceFolder& folder, TOpenedFile& book, const TSaveQuestions& questions,
                     std::string& failureReason, bool& bookReplaced, const TPackOptions& options, TKeptBook* kept)
{
    bookReplaced = false;
    if (book.Check() == TOpenedFile::TState::Elsewhere) {
        failureReason = BookMovedReason;
        return TSaveResult::Failed;
    }
    const TFolderListing listing = ListFolder(folder);
    // The folder is checked beside the packing (on a thread of its own when
    // one can be had), and its question awaited just before the rename.
    std::future<std::function<bool()>> folderQuestion;
    if (questions.CheckFolder)
        folderQuestion =
            std::async(std::launch::async | std::launch::deferred, [&] { return questions.CheckFolder(listing); });
    const TFolderRecord packed = RecordOf(listing);
    TOpenedBookGuard guard(book, questions.ConfirmChanged, folderQuestion);
    TPackOptions guarded = options;
    guarded.Guard = &guard;
    TKeptEntries written;
    guarded.Kept = kept;
    guarded.Written = kept ? &written : nullptr;
    const bool saved = PackEpub(folder, book.FinalPath(), failureReason, &bookReplaced, guarded);
    if (kept && (saved || bookReplaced))
        *kept = {book.FileIdentity(), std::move(written)};
    if (guard.Declined)
        return TSaveResult::Declined;
    if (!saved)
        return TSaveResult::Failed;
    return RecordOf(ListFolder(folder)) == packed ? TSaveResult::Saved : TSaveResult::SavedFolderChanged;
}

std::string CannotSaveMessage(const std::string& book, const std::string& reason)
{
    return "Cannot save " + Platform::QuotedPath(book) + ": " + reason + ".";
}

std::string NewBookInPlaceText()
{
    return "The new book is in place but may not survive a crash";
}

std::string FailedPackMessage(const std::string& book, const std::string& reason, bool bookReplaced)
{
    return CannotSaveMessage(book, reason) + (bookReplaced ? " " + NewBookInPlaceText() + "." : "");
}

std::string FailedSaveMessage(const std::string& book, const std::string& reason, bool bookReplaced,
                              const std::string& workFolder)
{
    const std::string bookState = bookReplaced ? NewBookInPlaceText() : "The book file is unchanged";
    return CannotSaveMessage(book, reason) + " " + bookState + "; your edits are still in " +
           Platform::QuotedPath(workFolder) + ".";
}

std::string WorkFolderMovedMessage(const std::string& workFolder, const std::string& presentPath)
{
    return "The work folder " + Platform::QuotedPath(workFolder) + " was moved or replaced. Your edits are in " +
           Platform::QuotedPath(presentPath) + "; nothing was saved.";
}

std::string BookChangedQuestion(const std::string& book)
{
    return "The book " + Platform::QuotedPath(book) +
           " was changed by another program after it was opened. Replace it with your edits?";
}

std::string FolderChangedMessage(const std::string& book)
{
    return "The book " + Platform::QuotedPath(book) +
           " was saved, but files changed while it was being saved. Save again to include them.";
}
