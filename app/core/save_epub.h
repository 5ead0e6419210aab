// Packing a work folder into a book, as saving and previewing do.
#pragma once

#include <string>

// Packs `folder` into `book` as an EPUB container: the stored "mimetype"
// entry first (PackMimeType is EpubMimeType for the call and empty again
// after it, also when it raises), then every file of the folder. True when
// the complete book is in place. False otherwise, with the old book as it
// was and the reason in `failureReason` (see ZipFolder). Raises
// "Out of memory" when the list of entries cannot be held.
bool PackEpub(const std::string& folder, const std::string& book, std::string& failureReason);

// The first sentence of a failed save: Cannot save "<book>": <reason>.
std::string CannotSaveMessage(const std::string& book, const std::string& reason);
