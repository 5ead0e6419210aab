// A file that takes the place of another only once it is complete.
#pragma once

#include <string>

#include "platform/platform.h"

// Writes a new version of a target file under a temporary name beside it
// ("<target>.quorl_epub-XXXXXX", mode 0600) and renames it over the target
// only after a complete, flushed write, so a failure at any point leaves the
// target exactly as it was. A target that is a symbolic link keeps its link:
// the file it points to is replaced.
class TReplacingFile {
public:
    TReplacingFile() = default;
    // Abandons a temporary file that was neither committed nor abandoned.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Creates the temporary file beside the file that `target` names. False,
    // errno set, when the link cannot be followed or the folder refuses the
    // file; nothing is left behind then.
    bool Create(const std::string& target);
    // True from a successful Create until Commit or Abandon.
    bool IsOpen() const { return File.IsOpen(); }
    // The open temporary file, for writing.
    const Platform::TFile& Output() const { return File; }
    // The temporary file's path while there is one; empty otherwise.
    const std::string& TemporaryName() const { return TempName; }
    // True once Commit has renamed the new file over the target, also when
    // a later step of it failed; false again at the next Create.
    bool Replaced() const { return Renamed; }

    // Puts the written file in place of the target: gives it the target's
    // permission bits (a new target: 0666 less the umask), flushes it,
    // renames it over the target, closes it and flushes the folder. False, errno
    // set, when a step fails; before the rename that wipes the temporary file
    // and leaves the target as it was. A failed flush of the folder after the
    // rename (or a failed close) also gives false: the new file is in place,
    // but not known to survive a crash.
    bool Commit();
    // Closes and wipes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string Target;    // the file to replace, links followed
    std::string TempName;  // the temporary file beside it
    Platform::TFile File;  // open from Create until Commit or Abandon
    bool Renamed = false;  // Commit's rename took place
};
