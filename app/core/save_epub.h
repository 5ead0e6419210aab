// Packing a work folder into a book, as saving and previewing do.
#pragma once

#include <functional>
#include <string>

#include "zip/epub_pack.h"
#include "zip/replacing.h"

// Packs `folder` into `book` as an EPUB container: the stored "mimetype"
// entry first, holding EpubMimeType (whatever options.MimeType says), then
// every file of the folder but those that `options` leaves out (editors'
// leftovers that the book did not hold).
// True when the complete book is in place. False otherwise, with the reason
// in `failureReason` and the old book as it was, unless `bookReplaced` (when
// given) receives true: then only the flush of the book's folder failed, and
// the new book is in place (see ZipFolder). Raises "Out of memory" when the
// list of entries cannot be held.
bool PackEpub(const TSourceFolder& folder, const std::string& book, std::string& failureReason,
              bool* bookReplaced = nullptr, const TPackOptions& options = {});

// How a save into the opened book ended.
enum class TSaveResult {
    Saved,               // the book holds the folder, which is still as it was packed
    SavedFolderChanged,  // saved, but files of the folder changed, appeared or went meanwhile
    Declined,            // the user gave up the save, or kept a book changed since it was opened
    Failed               // not saved; see failureReason and bookReplaced
};

// The reason of a save refused because the book's path leads elsewhere.
inline constexpr char BookMovedReason[] = "the book's file was moved or replaced by a link since it was opened";

// What a save asks on its way; a question not set is not asked.
struct TSaveQuestions {
    // Asked just before the rename when the book was changed since it was
    // opened, or since our last save of it; false keeps the book.
    std::function<bool()> ConfirmChanged;
    // The question about the folder itself: run with the folder's files as
    // the save listed them, on a thread of its own while they are packed, it
    // gives what to ask (or nothing). That is asked just before the rename,
    // on the save's thread; false gives up the save, the book kept.
    std::function<std::function<bool()>(const TFolderListing& listing)> CheckFolder;
};

// Saves `folder` into the book that was opened, as PackEpub does, but into
// the file that `book` took at open and nothing else. When the book's path
// leads elsewhere now (TOpenedFile::Elsewhere, before the packing or just
// before the rename), the save fails with BookMovedReason. A false answer to
// either of `questions` ends the save Declined, the book kept. After the
// rename `book` takes the new file, so our own saves never count as changes,
// and the folder is compared with what it held when the packing began.
// `bookReplaced` as for PackEpub. Raises as PackEpub.
// `options` as for PackEpub (its Guard, Kept and Written are SaveEpub's own).
// `kept`, when given, is the book's kept entries: lent to the packing while
// the book is the file they were taken from, unchanged (so the files that
// are as they were unpacked or last saved keep their compressed bytes), and
// replaced by the new book's once it is in place.
TSaveResult SaveEpub(const TSourceFolder& folder, TOpenedFile& book, const TSaveQuestions& questions,
                     std::string& failureReason, bool& bookReplaced, const TPackOptions& options = {},
                     TKeptBook* kept = nullptr);

// The first sentence of a failed save: Cannot save "<book>": <reason>.
std::string CannotSaveMessage(const std::string& book, const std::string& reason);

// What became of the book when a failed save's new book took the old one's
// place but its folder could not be flushed, as one sentence without its
// closing mark: "The new book is in place but may not survive a crash".
std::string NewBookInPlaceText();

// The message of a failed packing outside the window: CannotSaveMessage,
// then, when the new book took the old one's place but its folder could not
// be flushed (`bookReplaced`), NewBookInPlaceText and a full stop.
std::string FailedPackMessage(const std::string& book, const std::string& reason, bool bookReplaced);

// The window's whole message for a failed save: CannotSaveMessage, then what
// became of the book and where the edits are, in one sentence:
//   The book file is unchanged; your edits are still in "<work folder>".
// or, when the new book took the old one's place but its folder could not be
// flushed (`bookReplaced`):
//   The new book is in place but may not survive a crash; your edits are
//   still in "<work folder>".
std::string FailedSaveMessage(const std::string& book, const std::string& reason, bool bookReplaced,
                              const std::string& workFolder);

// The message when the work folder's path no longer leads to the folder the
// tool made and holds, `presentPath` being where that folder is now:
//   The work folder "<workFolder>" was moved or replaced. Your edits are in
//   "<presentPath>"; nothing was saved.
std::string WorkFolderMovedMessage(const std::string& workFolder, const std::string& presentPath);

// The question before a save replaces a book that was changed since it was
// opened. `book` is the book's path as supplied.
std::string BookChangedQuestion(const std::string& book);

// The message after a save during which files of the work folder changed.
std::string FolderChangedMessage(const std::string& book);
