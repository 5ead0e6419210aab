// Folder and file operations of unit Zip, on the platform layer.
// Folder paths end with "/". None of these shows a message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

// A list of paths, the stand-in of the form library's string list.
using TStringList = std::vector<std::string>;

// True when the absolute path names an existing folder (or a link to one).
// False for a relative path, an empty one, and one with ".", ".." or doubled
// "/" parts, as the folder would not be spelled that way.
bool FolderExists(const std::string& folder);
// Creates the folder and every missing folder above it, top first. Reports
// nothing: a folder it could not make shows as the creation error of the
// first file put into it. Returns how much of `folder` names folders that are
// there now: its length when all are, else up to and including the "/"
// after the last one made or found (a name that something else holds counts).
std::size_t ForceFolders(const std::string& folder);
// As ForceFolders, for a folder whose first `known` characters, up to and
// including a "/", name a folder known to be there: makes only the parts
// below it, without asking about the whole folder first.
std::size_t MakeFoldersBelow(const std::string& folder, std::size_t known);
// The temporary folder, with a trailing "/".
std::string GetTempFolder();
// What the names of the temporary files begin with; the sweep at close
// matches it with the letters A to Z lowered.
inline constexpr char TempNamePrefix[] = "~quorl_epub";
// Reserves and returns the first free name GetTempFolder() + "~quorl_epub<n><ext>",
// n = 0, 1, ...: the file is created empty and exclusively (mode 0600), so no
// one else can take the name. Raises "Cannot create file <path>" when no name
// can be made at all.
std::string UniqueTempFileName(const std::string& ext);
// Reserves the work folder for a book named `name` (book.epub) and returns it
// held (its Path() ends with "/"): Documents/name, else Documents/name(1),
// name(2), ... the first that names nothing yet, created with mode 0700. The
// temporary folder stands in when there is no Documents folder. Only a name
// that is taken moves on to the next number: any other failure raises
// `Cannot create folder "<path>": <the system's reason>`.
Platform::THeldFolder UniqueWorkFolder(const std::string& name);
// Whether letters must match in case.
enum class TLetterCase { Exact, AsciiIgnored };
// True when the whole of `name` matches `pattern`: "*" stands for any run of
// characters (none included), "?" for any one; every other character for
// itself, the letters A to Z also for their lower case (and back) when
// `letterCase` is AsciiIgnored.
bool MatchesWildcards(const std::string& name, const std::string& pattern, TLetterCase letterCase);
// True when the file name matches the mask: "*.*" matches every name, dotless
// ones too; otherwise "*" and "?" are wildcards, and ASCII letters match
// without regard to case.
bool MatchesMask(const std::string& name, const std::string& mask);
// Appends to `list` the full path of every file in the folder tree whose name
// matches `mask` ("*.*" matches every name, dotless ones too; otherwise "*"
// and "?" wildcards, case ignored). For each folder the subfolders' files come
// first, then its own; a symbolic link is listed as a file and never entered.
// An unreadable folder adds nothing. True when every folder of the tree was
// read; otherwise false, and `failure` (when given) receives
// "<first unreadable folder>: <the system's reason>".
bool ListFiles(const std::string& folder, const std::string& mask, TStringList& list, std::string* failure = nullptr);
// As ListFiles, and `stamps` receives, beside each listed path, what stat()
// told of it (through links) while its folder was read.
bool ListFilesStamped(const std::string& folder, const std::string& mask, TStringList& list,
                      std::vector<Platform::TFileStamp>& stamps, std::string* failure = nullptr);
// The files of a folder's tree as one walk found them: full paths in the
// walk's order (ListFiles), each with what a look at it told then.
struct TFolderListing {
    TStringList Files;
    std::vector<Platform::TFileStamp> Stamps;  // beside Files
};
// A folder whose whole tree is read (listed, packed): the tool's held work
// folder, reached through its handle, or a folder named by a path, opened
// once when this is made. Either way the walk goes down by names from the
// open folder. Made implicitly from either, so that a function taking one
// takes both.
class TSourceFolder {
public:
    TSourceFolder(const Platform::THeldFolder& folder);                    // NOLINT(google-explicit-constructor)
    TSourceFolder(const std::string& path);                                // NOLINT(google-explicit-constructor)
    TSourceFolder(const char* path) : TSourceFolder(std::string(path)) {}  // NOLINT(google-explicit-constructor)
    TSourceFolder(const TSourceFolder&) = delete;
    TSourceFolder& operator=(const TSourceFolder&) = delete;

    // The folder's path, ending with "/": what listed paths begin with.
    const std::string& Path() const { return FolderPath; }
    // The open folder; not open when the path named no readable folder.
    const Platform::TFolder& Root() const { return Held ? *Held : Opened; }
    // ListFiles (ListFilesStamped when `stamps` is given) of the folder's
    // tree, walked from the open folder; a folder that could not be opened
    // gives false with the reason of its open.
    bool List(const std::string& mask, TStringList& list, std::vector<Platform::TFileStamp>* stamps = nullptr,
              std::string* failure = nullptr) const;

private:
    std::string FolderPath;
    const Platform::TFolder* Held = nullptr;
    Platform::TFolder Opened;
    Platform::TError OpenError;
};
// Opens files below a folder by their paths relative to it ("a/b/c.xhtml"),
// as Platform::OpenForReadingBelow does, each folder on the way entered by
// name; the folder of the last file opened stays open for the next, so the
// files of one folder cost one walk to it, not one each. One per thread.
class TFilesBelow {
public:
    // The file at `relative` below `root` (which outlives this), with its
    // stamp; an empty TFile, LastError() set, when it cannot be opened.
    Platform::TFile Open(const Platform::TFolder& root, const std::string& relative, Platform::TFileStamp& stamp);

private:
    const Platform::TFolder* ListedRoot = nullptr;
    std::string ParentPath;          // relative to the root, without its last "/"
    Platform::TFolder ParentFolder;  // open while it leads to ParentPath
};
// Sorts paths in the one order of the file list and the packer.
void SortFileList(TStringList& list);
// The indexes of `list` in the order SortFileList gives, first to last.
std::vector<std::size_t> FileListOrder(const TStringList& list);
// Reads up to `count` bytes of the open file into `buffer`, refilling after
// short reads: fewer only at its end or at a read error. The bytes read.
std::size_t ReadUpTo(const Platform::TFile& file, void* buffer, std::size_t count);
// Overwrites the file with zero bytes, then deletes it; a file held open by
// another program stays, and a read-only one as `readOnly` says (Stay in the
// shared temp folder, Wipe in the tool's own folders). Reports nothing.
void WipeFile(const std::string& name, Platform::TReadOnlyFiles readOnly);
// Wipes every file of the tree, read-only ones of the user's own included,
// and removes its folders; what is mounted inside stays. Reports nothing.
void WipeFolder(const std::string& folder);
// Wipes the held work folder as WipeFolder does, through its handle, then
// removes it only where it still is the held folder; lets it go.
void WipeWorkFolder(Platform::THeldFolder& folder);
