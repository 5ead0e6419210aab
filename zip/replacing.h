// A file that takes the place of another only once it is complete, and only
// when the other is still the file that was opened.
#pragma once

#include <string>

#include "platform/platform.h"

// The file that a path led to when it was opened: where it lay (the path's
// final place) and which file it was, as it stood then.
class TOpenedFile {
public:
    // How the path stands now against what was taken.
    enum class TState {
        Same,      // it leads to the same place, where the same file lies unchanged
        Changed,   // it leads to the same place, where a regular file lies that
                   // was changed, or put there, since
        Elsewhere  // it leads to another place (a link swapped in, a folder moved
                   // or replaced by a link), or no regular file lies at the place
    };

    // Takes where `path` finally leads (Platform::FinalPlace) and the identity
    // of `file`, the file opened from it. False, Platform::LastError() set,
    // when the place cannot be found.
    bool Take(const std::string& path, const Platform::TFile& file);
    // The final place taken; empty before Take.
    const std::string& FinalPath() const { return Final; }
    // The file that Check compares with, as it stood when taken or renewed.
    const Platform::TFileIdentity& FileIdentity() const { return Identity; }
    // From now on Check compares with `identity`: the file as an earlier
    // open found it, whose edits are taken up again.
    void Recall(const Platform::TFileIdentity& identity) { Identity = identity; }
    // Looks at the path and at its final place now.
    TState Check() const;
    // `file`, open, now lies at the final place (a save of ours renamed it
    // there): from now on it is the file that Check compares with.
    void Renew(const Platform::TFile& file);

private:
    std::string Path;   // as supplied
    std::string Final;  // FinalPlace(Path) when taken
    Platform::TFileIdentity Identity;
};

// Guards a replacement: asked just before the rename whether the target may
// be replaced, and told of the new file after it.
class TReplaceGuard {
public:
    virtual ~TReplaceGuard() = default;
    // True to go on with the rename. False abandons the new file and leaves
    // the target as it is; `reason` then says why, as the failure's text.
    virtual bool MayReplace(std::string& reason) = 0;
    // The rename took place: `file`, still open, is the file at the target.
    virtual void Replaced(const Platform::TFile& file) = 0;
};

// True when the folder of `finalPath` accepts the temporary file that a
// replacement of it needs: one is made there and wiped at once. False,
// Platform::LastError() set, when the folder refuses it.
bool FolderTakesNewFiles(const std::string& finalPath);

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

    // Creates the temporary file beside the file that `target` names. First
    // wipes the temporary files that earlier saves of that file left beside
    // it (killed before their rename): those that are regular files of the
    // user and that no process holds open. `guard`, when given, is asked by
    // Commit and must outlive it. False, Platform::LastError() set, when the
    // link cannot be followed or the folder refuses the file; nothing is left
    // behind then.
    bool Create(const std::string& target, TReplaceGuard* guard = nullptr);
    // True from a successful Create until Commit or Abandon.
    bool IsOpen() const { return File.IsOpen(); }
    // The open temporary file, for writing.
    const Platform::TFile& Output() const { return File; }
    // The temporary file's path while there is one; empty otherwise.
    const std::string& TemporaryName() const { return TempName; }
    // True once Commit has renamed the new file over the target, also when
    // a later step of it failed; false again at the next Create.
    bool Replaced() const { return Renamed; }
    // Why the guard refused the last Commit; empty when it did not.
    const std::string& Refusal() const { return RefusalReason; }

    // Puts the written file in place of the target: gives it the target's
    // permissions (Platform::CopyPermissions), flushes it, asks the guard,
    // renames it over the target (then tells the guard), closes it and
    // flushes the folder. False, Platform::LastError() set, when a step
    // fails, or when the guard refuses (Refusal() says why); before the
    // rename that wipes the temporary file and leaves the target as it was. A
    // failed flush of the folder after the rename (or a failed close) also
    // gives false: the new file is in place, but not known to survive a crash.
    bool Commit();
    // Closes and wipes the temporary file; the target stays as it was.
    void Abandon();

private:
    std::string Target;    // the file to replace, links followed
    std::string TempName;  // the temporary file beside it
    Platform::TFile File;  // open from Create until Commit or Abandon
    TReplaceGuard* Guard = nullptr;
    std::string RefusalReason;
    bool Renamed = false;  // Commit's rename took place
};
