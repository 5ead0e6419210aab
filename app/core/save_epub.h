// Packing a work folder into a book, as saving and previewing do.
#pragma once

#include <string>

#include "zip/epub_pack.h"

// Packs `folder` into `book` as an EPUB container: the stored "mimetype"
// entry first (PackMimeType is EpubMimeType for the call and empty again
// after it, also when it raises), then every file of the folder but those
// that `options` leaves out (editors' leftovers that the book did not hold).
// True when the complete book is in place. False otherwise, with the reason
// in `failureReason` and the old book as it was, unless `bookReplaced` (when
// given) receives true: then only the flush of the book's folder failed, and
// the new book is in place (see ZipFolder). Raises "Out of memory" when the
// list of entries cannot be held.
bool PackEpub(const std::string& folder, const std::string& book, std::string& failureReason,
              bool* bookReplaced = nullptr, const TPackOptions& options = {});

// The first sentence of a failed save: Cannot save "<book>": <reason>.
std::string CannotSaveMessage(const std::string& book, const std::string& reason);

// The window's whole message for a failed save: CannotSaveMessage, then what
// became of the book and where the edits are, in one sentence:
//   The book file is unchanged; your edits are still in "<work folder>".
// or, when the new book took the old one's place but its folder could not be
// flushed (`bookReplaced`):
//   The new book is in place but may not survive a crash; your edits are
//   still in "<work folder>".
std::string FailedSaveMessage(const std::string& book, const std::string& reason, bool bookReplaced,
                              const std::string& workFolder);
