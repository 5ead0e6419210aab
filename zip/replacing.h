// The book as it was opened: what a save's guard (Platform::TReplaceGuard)
// compares with, so that a new book takes the place of the old one only
// when the old one is still the file that was opened.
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
