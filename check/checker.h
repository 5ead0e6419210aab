// Every check of a folder about to be packed, or of a book: what readers and
// EPUBCheck would reject (errors) or may stumble on (warnings). The checks
// only read: they never change, move or remove a file.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "check/problem.h"
#include "platform/platform.h"
#include "zip/files.h"

// Files by their full paths, each with what a look at it told then.
using TStampsByPath = std::unordered_map<std::string, Platform::TFileStamp>;

// True when two looks at a file saw the same content: the same size and
// full-resolution modification time.
bool SameContentStamp(const Platform::TFileStamp& a, const Platform::TFileStamp& b);

// What CheckFolder reads.
struct TCheckOptions {
    // The files whose XML is known as it was (at the open of a book): a file
    // listed now with the stamp it had then (SameContentStamp) is not read
    // again. None given: every XML document's is read. The container and the
    // package documents are read whatever it says.
    const TStampsByPath* KnownFiles = nullptr;
    // As TPackOptions::BookFiles: editors' leftovers are checked only when
    // they are among these full paths, as only those are packed.
    const TStringList* BookFiles = nullptr;
    // The folder's whole tree, every file, as a walk just took it (a save's
    // own listing); none given: the folder is listed here.
    const TFolderListing* Listing = nullptr;
};

// The checks of the files that ZipFolder would pack from `folder` (held or
// named by its path): their names, the container, the XML of the documents
// `options` selects, the manifest. The problems in the order of a report
// (SortProblems). A folder that cannot be listed, or a file that cannot be
// read, is a problem of its own.
TProblems CheckFolder(const TSourceFolder& folder, const TCheckOptions& options = {});

// The checks of the book at `path`, read in place: the names of its entries,
// the container, every XML document, the manifest, the archive's packing,
// and every entry's data (an entry that cannot be read: a method other than
// stored or deflated, encryption, damage). The problems in the order of a
// report. A file that cannot be read as a ZIP archive is one problem.
TProblems CheckBook(const std::string& path);

// The checks of how the open book `book` is packed (CheckPacking): its
// "mimetype" entry and the archive's layout, its data left unread. A file
// that cannot be read as a ZIP archive is one problem.
TProblems CheckBookPacking(const Platform::TFile& book);
