// Rewriting a book in place in the layout of a save, keeping the compressed
// bytes of its entries: what qepub repack does.
#pragma once

#include <string>

#include "zip/jobs.h"

// How a repack ended.
enum class TRepackResult {
    Repacked,  // the new book is in place
    Refused,   // the book does not open as the window opens one: untouched
    Failed     // the new book could not be written or put in place
};
struct TRepackOutcome {
    TRepackResult Result = TRepackResult::Failed;
    // Refused and Failed: the whole message, as the window's open or save
    // words it.
    std::string Message;
};

// Rewrites the book at `path`. It must open as the window opens a book: for
// reading and writing, a ZIP archive that UnzipToFolder takes, its
// "mimetype" entry beginning with EpubMimeType; else Refused, with the open's
// message (CannotOpenMessage, UnpackMessage). Then RepackArchive writes it
// again beside itself, with EpubMimeType as its stored "mimetype" entry, its
// files read and deflated as `work` says; the new book takes the old one's
// place only while the path leads to the file opened, unchanged, and a
// failure leaves the old book as it was (Failed, CannotSaveMessage, and the
// words of a new book in place whose folder could not be flushed).
TRepackOutcome RepackEpub(const std::string& path, const TJobOptions& work = {});
