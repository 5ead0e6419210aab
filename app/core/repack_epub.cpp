#include "app/core/repack_epub.h"

#include <vector>

#include "app/core/open_epub.h"
#include "app/core/save_epub.h"
#include "zip/epub_pack.h"
#include "zip/replacing.h"
#include "zip/unzip.h"

namespace {

// Lets the new book replace the old one only while the path leads to the
// file that was opened and read, unchanged; lets that file and its image go
// first, as a file that is open or mapped cannot be replaced on Windows.
class TUnchangedBookGuard : public Platform::TReplaceGuard {
public:
    TUnchangedBookGuard(const TOpenedFile& book, Platform::TFile& file, Platform::TFileImage& image)
        : Book(book), File(file), Image(image)
    {
    }

    bool MayReplace(std::string& reason) override
    {
        Image.Release();
        File.Close();
        switch (Book.Check()) {
        case TOpenedFile::TState::Same: return true;
        case TOpenedFile::TState::Changed:
            reason = "the book was changed by another program while it was repacked";
            return false;
        case TOpenedFile::TState::Elsewhere: break;
        }
        reason = BookMovedReason;
        return false;
    }

    void Replaced(const Platform::TFile&) override {}

private:
    const TOpenedFile& Book;
    Platform::TFile& File;
    Platform::TFileImage& Image;
};

}  // namespace

TRepackOutcome RepackEpub(const std::string& path, const TJobOptions& work)
{
    Platform::TFile book = Platform::OpenBook(path);
    TOpenedFile opened;
    if (!book.IsOpen() || !opened.Take(path, book))
        return {TRepackResult::Refused, CannotOpenMessage(path, Platform::LastError())};
    Platform::TFileImage image;
    std::vector<TArchiveFile> files;
    const TUnpackOutcome looked = UnpackOutcomeOf(ListArchiveFiles(book, EpubMimeTypeEntry(), image, files));
    if (looked.Result != TUnpackResult::Unpacked)
        return {TRepackResult::Refused, UnpackMessage(looked, path)};

    TUnchangedBookGuard guard(opened, book, image);
    TPackOptions options;
    options.MimeType = EpubMimeType;
    options.Guard = &guard;
    options.Work = work;
    std::string reason;
    bool replaced = false;
    if (RepackArchive(image, files, opened.FinalPath(), &reason, &replaced, options))
        return {TRepackResult::Repacked, ""};
    return {TRepackResult::Failed, FailedPackMessage(path, reason, replaced)};
}
