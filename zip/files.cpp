/*
 * Turns paths into folder work on the platform layer: makes folders, reserves names by creating
 * them, walks trees into lists, opens listed files and wipes what is done with. A TSourceFolder
 * supplies the open root from which its List descends by entry names, and TFilesBelow opens single
 * files by relative path from such a root. Failures are told apart by Platform::LastError, so it
 * has to be read, or saved, before another platform call can replace it.
 */
#include "zip/files.h"

#include <algorithm>

#include "platform/platform.h"
#include "zip/text.h"

namespace {

// The folder is written as the system would spell it: absolute, with no
// ".", ".." or empty part between its separators.
bool IsPlainAbsolutePath(const std::string& folder)
{
    // A root length of 0 means a relative or empty path. The "/" that ends a folder path makes no
    // empty part, because start then equals the length and the loop is over; in "/a//b/" the part
    // between the two slashes is empty and fails.
    std::size_t start = Platform::RootLength(folder);
    if (start == 0)
        return false;
    while (start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool MatchesWildcards(const std::string& name, const std::string& pattern, TLetterCase letterCase)
{
    const auto same = [letterCase](char a, char b) {
        return letterCase == TLetterCase::Exact ? a == b : LowerAscii(a) == LowerAscii(b);
    };
    // Greedy matching with one point of return: starAt is the latest "*" and resumeAt the place in
    // the name where its run ends for now. On a mismatch the run grows by one character and
    // matching restarts behind the star. With "aab" and "*ab", "a" matches, the second "a" fails
    // against "b", the run becomes "a", and "ab" then matches to the end.
    std::size_t n = 0, m = 0, starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (m < pattern.size() && (pattern[m] == '?' || same(pattern[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < pattern.size() && pattern[m] == '*') {
            starAt = m++;
            resumeAt = n;
        } else if (starAt != std::string::npos) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, each standing for
    // nothing.
    while (m < pattern.size() && pattern[m] == '*')
        ++m;
    return m == pattern.size();
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    return mask == "*.*" || MatchesWildcards(name, mask, TLetterCase::AsciiIgnored);
}

bool FolderExists(const std::string& folder)
{
    return IsPlainAbsolutePath(folder) && Platform::StatPath(folder).isFolder;
}

std::size_t ForceFolders(const std::string& folder)
{
    if (FolderExists(folder))
        return folder.size();
    return MakeFoldersBelow(folder, Platform::RootLength(folder));
}

std::size_t MakeFoldersBelow(const std::string& folder, std::size_t known)
{
    // Top first, in a loop: a book's entry name may nest tens of thousands of
    // folders. Below a folder that cannot be made (a path too long, a file in
    // the way) none can be, so the walk stops there.
    std::size_t reached = known;
    // For "/a/b/c/" with known 3, the first slash found is at 4, so "/a/b/" is made and reached
    // becomes 5. The next, at 6, ends the path, which makes this the last round, on the whole
    // string. With known equal to the length, find gives npos and the folder itself is tried once.
    for (std::size_t slash = folder.find('/', known);; slash = folder.find('/', slash + 1)) {
        const bool last = slash == std::string::npos || slash + 1 == folder.size();
        // A taken name lets the walk go on, since the folder may have been there before or been
        // made by another process meanwhile. If a file holds the name, making the next part below
        // it fails instead.
        if (!Platform::MakeFolder(last ? folder : folder.substr(0, slash + 1)) &&
            !Platform::IsNameTaken(Platform::LastError()))
            return reached;
        if (last)
            return folder.size();
        reached = slash + 1;
    }
}

std::string GetTempFolder()
{
    return Platform::WithSlash(Platform::TempFolder());
}

std::string UniqueTempFileName(const std::string& ext)
{
    const std::string folder = GetTempFolder();
    for (unsigned long n = 0;; ++n) {
        const std::string path = folder + TempNamePrefix + std::to_string(n) + ext;
        // Creating the file is the test for a free name; looking first and creating later would
        // let another process take the name in between.
        if (Platform::CreateExclusive(path).IsOpen())
            return path;
        // Any other failure, such as a folder that cannot be written to, would come back for every
        // number, and the loop would never end.
        if (!Platform::IsNameTaken(Platform::LastError()))
            Platform::RaiseCreateError(path);
    }
}

Platform::THeldFolder UniqueWorkFolder(const std::string& name)
{
    std::string base = Platform::DocumentsFolder();
    if (base.empty())
        base = GetTempFolder();
    base = Platform::WithSlash(base);
    std::string candidate = name;
    for (unsigned long n = 1;; ++n) {
        Platform::THeldFolder folder = Platform::MakeHeldFolder(base, candidate);
        if (folder.IsOpen())
            return folder;
        // Kept at once, because the error is needed twice and building the message or another call
        // could change it.
        const Platform::TError error = Platform::LastError();
        if (!Platform::IsNameTaken(error))
            Platform::RaiseFolderCreateError(base + candidate, error);
        candidate = name + "(" + std::to_string(n) + ")";
    }
}

namespace {

// ListFiles below the open `folder`, whose path (ending with "/") is `path`.
bool ListTree(const Platform::TFolder& folder, const std::string& path, const std::string& mask, TStringList& list,
              std::vector<Platform::TFileStamp>* stamps, std::string* failure)
{
    std::vector<Platform::TFolderEntry> entries;
    if (!folder.IsOpen() || !Platform::ReadFolder(folder, entries, stamps != nullptr)) {
        // The error is that of opening this folder, done by the caller, or of reading it.
        if (failure != nullptr)
            *failure = path + ": " + Platform::ErrorText(Platform::LastError());
        return false;
    }
    bool complete = true;
    // A failed subfolder does not stop its siblings, so the list holds all that could be read.
    // Once complete is false, deeper calls get no failure pointer, which keeps the first reason
    // from being overwritten.
    for (const Platform::TFolderEntry& entry : entries)
        if (entry.isFolder && !ListTree(Platform::OpenSubfolder(folder, entry.name), path + entry.name + "/", mask,
                                        list, stamps, complete ? failure : nullptr))
            complete = false;
    for (const Platform::TFolderEntry& entry : entries)
        if (!entry.isFolder && MatchesMask(entry.name, mask)) {
            // Path and stamp are appended together, so equal indexes belong together only if both
            // lists were equally long at the call.
            list.push_back(path + entry.name);
            if (stamps)
                stamps->push_back(entry.stamp);
        }
    return complete;
}

}  // namespace

bool ListFiles(const std::string& folder, const std::string& mask, TStringList& list, std::string* failure)
{
    return TSourceFolder(folder).List(mask, list, nullptr, failure);
}

bool ListFilesStamped(const std::string& folder, const std::string& mask, TStringList& list,
                      std::vector<Platform::TFileStamp>& stamps, std::string* failure)
{
    return TSourceFolder(folder).List(mask, list, &stamps, failure);
}

// Only the address of the held folder's handle is kept, so the THeldFolder must outlive this
// object.
TSourceFolder::TSourceFolder(const Platform::THeldFolder& folder) : FolderPath(folder.Path()), Held(&folder.Folder()) {}

TSourceFolder::TSourceFolder(const std::string& path) : FolderPath(Platform::WithSlash(path))
{
    Opened = Platform::OpenFolder(FolderPath);
    // List may run much later, when the system's last error belongs to some other call.
    if (!Opened.IsOpen())
        OpenError = Platform::LastError();
}

bool TSourceFolder::List(const std::string& mask, TStringList& list, std::vector<Platform::TFileStamp>* stamps,
                         std::string* failure) const
{
    // ListTree takes its reason from LastError, so the error saved at construction is put back for
    // it.
    if (!Root().IsOpen())
        Platform::RestoreLastError(OpenError);
    return ListTree(Root(), FolderPath, mask, list, stamps, failure);
}

Platform::TFile TFilesBelow::Open(const Platform::TFolder& root, const std::string& relative,
                                  Platform::TFileStamp& stamp)
{
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return Platform::OpenForReadingBelow(root, relative, stamp);
    const std::string parent = relative.substr(0, slash);
    // The open parent is reused only for the same root object and the same parent path; files
    // sorted by folder therefore gain most.
    if (&root != ListedRoot || parent != ParentPath || !ParentFolder.IsOpen()) {
        // The key is set before the walk. If the walk fails, ParentFolder is left not open, and
        // the next call for the same parent tries again.
        ListedRoot = &root;
        ParentPath = parent;
        ParentFolder = Platform::TFolder();
        // For "a/b" the rounds open "a" from the root, then "b" from "a"; start then is 4, past
        // the length 3, and the loop ends.
        for (std::size_t start = 0; start <= parent.size();) {
            const std::size_t end = std::min(parent.find('/', start), parent.size());
            ParentFolder = Platform::OpenSubfolder(start == 0 ? root : ParentFolder, parent.substr(start, end - start));
            if (!ParentFolder.IsOpen())
                return {};
            start = end + 1;
        }
    }
    return Platform::OpenForReadingBelow(ParentFolder, relative.substr(slash + 1), stamp);
}

void SortFileList(TStringList& list)
{
    Platform::SortTexts(list);
}

std::vector<std::size_t> FileListOrder(const TStringList& list)
{
    // The list itself stays unsorted, so stamps held beside it can be reached by the same indexes.
    return Platform::SortOrder(list);
}

std::size_t ReadUpTo(const Platform::TFile& file, void* buffer, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const std::int64_t n = Platform::ReadSome(file, static_cast<char*>(buffer) + got, count - got);
        // Zero is the end of the file and a negative value an error; the caller sees just a short
        // count for both.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void WipeFile(const std::string& name, Platform::TReadOnlyFiles readOnly)
{
    Platform::WipeFileAt(name, readOnly);
}

void WipeFolder(const std::string& folder)
{
    // An empty path names no folder and must not reach the tree wipe.
    if (!folder.empty())
        Platform::WipeTree(folder);
}

void WipeWorkFolder(Platform::THeldFolder& folder)
{
    Platform::WipeHeldFolder(folder);
}
