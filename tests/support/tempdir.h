// Fresh temporary folders and whole-file helpers for the tests.
#pragma once

#include <string>

namespace TestSupport {

// A new, empty folder under the temp folder ($TMPDIR or /tmp on Linux, the
// platform's TempFolder(), which TMP names, on Windows) with a random name
// that was free, and removed with everything in it when the fixture ends.
// Removal never follows a symbolic link: links are deleted as links.
class TTempDir {
public:
    TTempDir();
    // The same, made under `root` (a folder path) instead of the temp folder.
    explicit TTempDir(const std::string& root);
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The folder's path, ending in "/".
    const std::string& Path() const { return FolderPath; }
    // Path() + name.
    std::string operator/(const std::string& name) const { return FolderPath + name; }

private:
    std::string FolderPath;
};

// A folder under which another user than the tests' own (the unprivileged
// user a child process drops to) can reach what a test makes: the first of
// $TMPDIR, /tmp and /var/tmp that this user and every other may search, with
// every folder above it. Empty when none may; `whyNot` then says so, for the
// test's skip message. Linux only: Windows has no such user.
std::string PlaceOthersCanReach(std::string& whyNot);

// Writes `bytes` to `path`, creating or truncating it; fails the test
// (ADD_FAILURE) when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; fails the test and gives "" when unreadable.
std::string ReadFile(const std::string& path);

// Removes a file, link or folder tree without following links, also what a
// test made read-only; no-op when nothing is there.
void RemoveTree(const std::string& path);

// True when the file system of `folder` (which must exist) keeps a rename
// that changes only the letter case of a name; Wine's view of a Linux folder
// does not. A probe file is made there and removed.
bool KeepsCaseOnlyRenames(const std::string& folder);

}  // namespace TestSupport
