// Packing a folder into an EPUB container.
#pragma once

#include <string>

#include "zip/replacing.h"

// The text of the stored "mimetype" entry that ZipFolder writes first; empty:
// no such entry. Callers set it to "application/epub+zip" right before
// ZipFolder and clear it right after.
extern std::string PackMimeType;

// Packs `folder` into a new archive that replaces the file at `archivePath`
// (for a symbolic link, the file it points to). First, when PackMimeType is
// not empty, a stored entry "mimetype" holding exactly its bytes; then every
// file under the folder, deflated, named by its path below the folder ("/"
// between folders), in the order of SortFileList. A root file named
// "mimetype" (in any case) follows the collision rule ("mimetype (2)").
// Leftovers of editors and file managers (swap, backup and lock files,
// .DS_Store, Thumbs.db, desktop.ini, AppleDouble files) are not packed.
//
// True when the whole archive was written and put in place. False otherwise;
// then the file at `archivePath` is exactly as it was (unless only the flush
// of its folder failed after the new archive took its place), and neither a
// partial archive nor the temporary "mimetype" file remains. On false, when
// `failureReason` is given, it receives why: the system's text for the first
// failure, preceded by "<path>: " when a file of the folder was at fault.
// `archiveReplaced`, when given, receives whether the new archive took the
// old file's place: true with a true result, and with a false one exactly
// when only the flush of its folder failed (the new archive is whole, but
// may not survive a crash). `guard`, when given, is asked just before the
// new archive takes the old file's place (TReplacingFile); its refusal is a
// failure, with its reason.
bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string* failureReason = nullptr,
               bool* archiveReplaced = nullptr, TReplaceGuard* guard = nullptr);

// True for a file name (the last part of a path) that an editor or a file
// manager leaves behind and that is never packed: "*~", ".*.swp", ".*.swo",
// ".*.swx", "#*#", ".#*", ".DS_Store", "._*", "Thumbs.db", "desktop.ini",
// matched case-sensitively.
bool IsLeftoverName(const std::string& name);
