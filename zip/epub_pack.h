// Packing a folder into an EPUB container.
#pragma once

#include <string>

#include "platform/platform.h"
#include "zip/files.h"
#include "zip/jobs.h"
#include "zip/kept_entries.h"
#include "zip/unzip.h"

// What ZipFolder writes first, what it leaves out of a folder, and what it
// tells of it.
struct TPackOptions {
    // The text of the stored "mimetype" entry written first; empty: no such
    // entry.
    std::string MimeType;
    // The files that the book held when it was opened (full paths, as
    // ListFiles gives them for the folder): packed whatever their names.
    // Every other editor's leftover (IsLeftoverName) is left out. None: no
    // open to remember, every leftover is left out.
    const TStringList* BookFiles = nullptr;
    // True: the folder's root file "mimetype" (exactly so named) is the
    // book's own, as unzip leaves it, and its text is that of the stored
    // entry (the caller has checked): it is not packed again.
    bool RootMimeTypeIsStored = false;
    // When given, receives the full path of each leftover left out, in the
    // order of the packing.
    TStringList* LeftOut = nullptr;
    // When given, the book that the archive replaces lends the compressed
    // bytes of the files that it holds unchanged (TKeptBook,
    // TPackSource::Kept), when the file at the archive's path is that book,
    // unchanged, until they are copied; when it is not, or changes
    // meanwhile, every file is compressed afresh.
    const TKeptBook* Kept = nullptr;
    // When given, receives the kept entries of the new archive once it takes
    // the old file's place; untouched otherwise.
    TKeptEntries* Written = nullptr;
    // When given, asked just before the new archive takes the old file's
    // place (Platform::TReplacingFile); its refusal is a failure, with its
    // reason.
    Platform::TReplaceGuard* Guard = nullptr;
    // False: every file is deflated at level 9 to its last byte, also where
    // that saves nothing (TZipFile::SkipIncompressible); only the bench
    // packs so, as the reference for the stored blocks.
    bool SkipIncompressible = true;
    // How many files are read and deflated at once, and where the bytes read
    // are counted. The archive is the same byte for byte whatever the count.
    TJobOptions Work;
};

// Packs `folder` (the held work folder, or a folder named by its path) into a
// new archive that replaces the file at `archivePath`
// (for a symbolic link, the file it points to). First, when options.MimeType
// is not empty, a stored entry "mimetype" holding exactly its bytes (written
// from memory, stamped with the time of the newest file packed, or the moment
// of packing when there is none, with the attributes of an ordinary file:
// TZipFile::AddBytes); then every
// file under the folder but those that `options` leaves out, deflated, named
// by its path below the folder ("/" between folders), in the order of
// SortFileList. A root file named "mimetype" (in any case) that is packed
// follows the collision rule ("MimeType (2)"). When the environment variable
// SOURCE_DATE_EPOCH holds a whole number of seconds since 1970 (digits only;
// anything else is ignored), every entry stamped later is stamped with that
// moment (TZipFile::LatestTime): the same folder packs to the same bytes.
//
// True when the whole archive was written and put in place. False otherwise;
// then the file at `archivePath` is exactly as it was (unless only the flush
// of its folder failed after the new archive took its place), and no partial
// archive remains. On false, when `failureReason` is given, it receives why: the system's text for the first
// failure, preceded by "<path>: " when a file of the folder was at fault.
// `archiveReplaced`, when given, receives whether the new archive took the
// old file's place: true with a true result, and with a false one exactly
// when only the flush of its folder failed (the new archive is whole, but
// may not survive a crash).
bool ZipFolder(const TSourceFolder& folder, const std::string& archivePath, std::string* failureReason = nullptr,
               bool* archiveReplaced = nullptr, const TPackOptions& options = {});

// Rewrites an archive into a new one that replaces the file at
// `archivePath`, as ZipFolder writes a folder: first, when options.MimeType
// is not empty, a stored entry "mimetype" holding exactly its bytes, stamped
// with the newest time among the files; then each of `files` (the archive's,
// ListArchiveFiles, whose bytes `image` holds), named by its path and in the
// order of SortFileList, with the time its entry had and the attributes of an
// ordinary file. A deflated entry that inflates to itself keeps its
// compressed bytes; any other is deflated afresh from its content, as
// unpacking would write it (TPackSource::KeptOnly); data that unpacking
// refuses as damaged fails the archive. SOURCE_DATE_EPOCH, the result,
// `failureReason`, `archiveReplaced`, options.Guard and options.Work as for
// ZipFolder; the rest of `options` is not looked at.
bool RepackArchive(const Platform::TFileImage& image, const std::vector<TArchiveFile>& files,
                   const std::string& archivePath, std::string* failureReason = nullptr,
                   bool* archiveReplaced = nullptr, const TPackOptions& options = {});

// True for a file name (the last part of a path) that an editor or a file
// manager leaves behind: "*~", ".*.swp", ".*.swo", ".*.swx", "#*#", ".#*",
// ".DS_Store", "._*", "Thumbs.db", "desktop.ini", ".goutputstream-*",
// matched case-sensitively.
bool IsLeftoverName(const std::string& name);
