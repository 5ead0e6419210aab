#include "app/core/save_epub.h"

#include "app/core/open_epub.h"
#include "zip/epub_pack.h"

namespace {

// Holds PackMimeType for one packing.
class TPackMimeType {
public:
    TPackMimeType() { PackMimeType = EpubMimeType; }
    ~TPackMimeType() { PackMimeType.clear(); }
    TPackMimeType(const TPackMimeType&) = delete;
    TPackMimeType& operator=(const TPackMimeType&) = delete;
};

}  // namespace

bool PackEpub(const std::string& folder, const std::string& book, std::string& failureReason,
              bool* bookReplaced, const TPackOptions& options)
{
    const TPackMimeType mimeType;
    return ZipFolder(folder, book, &failureReason, bookReplaced, options);
}

std::string CannotSaveMessage(const std::string& book, const std::string& reason)
{
    return "Cannot save \"" + book + "\": " + reason + ".";
}

std::string FailedSaveMessage(const std::string& book, const std::string& reason, bool bookReplaced,
                              const std::string& workFolder)
{
    const char* const bookState = bookReplaced ? " The new book is in place but may not survive a crash;"
                                               : " The book file is unchanged;";
    return CannotSaveMessage(book, reason) + bookState + " your edits are still in \"" + workFolder + "\".";
}
