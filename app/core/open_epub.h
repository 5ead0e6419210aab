// Opening a book: from a path to a filled work folder and its file list, or
// to the message that says why not. The window supplies its four operations
// through TOpenWindow; everything else here is file-system logic.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/kept_edits.h"
#include "check/problem.h"
#include "platform/platform.h"
#include "zip/files.h"
#include "zip/jobs.h"
#include "zip/kept_entries.h"
#include "zip/replacing.h"
#include "zip/unzip.h"

// What the "mimetype" file of a book must begin with: exactly 20 bytes.
inline constexpr std::string_view EpubMimeType = "application/epub+zip";

// The state of the open book that opening sets. The window holds it (it may
// simply derive from it, so that the fields keep their names).
struct TOpenState {
    bool OpenPending = true;                       // only the first OpenEpub does anything
    std::string EpubFileName;                      // the path as supplied; cleared on a failure that closes
    std::string WorkFolder;                        // ends with "/" once named
    Platform::THeldFolder HeldWorkFolder;          // the folder named WorkFolder when it was made, held until its wipe
    std::unique_ptr<TStringList> FileList;         // absent until a book is open: sorted full paths
    std::vector<Platform::TFileStamp> FileStamps;  // beside FileList, as the open's listing stamped its files
    TOpenedFile OpenedBook;                        // the file the path led to at open: what a save replaces
    TProblems PackingProblems;                     // what the check of the book's packing found (CheckBookPacking)
    // The book's deflated entries by the files they were unpacked to, which
    // a save copies while those files are unchanged; after each save that
    // put a new book in place, the new book's (SaveEpub).
    TKeptBook KeptBook;
    // This window's record and lock (kept_edits.h), from the open until the
    // work folder is wiped.
    TWindowRecordFile WindowRecord;
    // The open took up the edits that a window which is gone left in its
    // work folder: the window starts with them unsaved.
    bool ContinuesKeptEdits = false;
};

// The answers to the question about kept edits (KeptEditsQuestion).
enum class TKeptEditsAnswer {
    Continue,  // Yes: open the window on that folder
    Discard,   // No: wipe it, and go on with the open
    Cancel     // open nothing; the folder stays
};

// The window operations that opening needs.
class TOpenWindow {
public:
    virtual ~TOpenWindow() = default;
    // Shows "Open EPUB" modally. True and the chosen file's full path, or
    // false when the user cancels.
    virtual bool ChooseEpub(std::string& path) = 0;
    // Shows the error box: title "Error", error icon, `text`, one "OK" button.
    virtual void ShowError(const std::string& text) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The window's close request (its close handling wipes WorkFolder, when
    // named). Called while the book is still held open.
    virtual void CloseWindow() = 0;
    // The book is open: FileList is set and the caption carries the book's
    // name. The window creates its time stamps and fills its list here.
    virtual void BookOpened() = 0;
    // Runs the unpacking `work` with the job options it is to use, and
    // returns when it has ended, raising what it raised. A window runs it
    // away from its UI thread; by default it runs here, with the default
    // options.
    virtual void RunLongWork(const std::function<void(const TJobOptions& jobs)>& work) { work({}); }
    // Asks `question` about kept edits: title "Confirm", Question icon,
    // Yes/No/Cancel, Yes the default. By default nothing is asked and
    // nothing opened, the folder kept.
    virtual TKeptEditsAnswer AskKeptEdits(const std::string& /*question*/) { return TKeptEditsAnswer::Cancel; }
};

// Opens the book, the first time it is called (OpenPending); later calls do
// nothing. The path is the one argument when `arguments` (those after the
// program's name) hold exactly one, else the window's choice; a cancelled
// choice closes the window. The book must open for reading and writing; it is
// unpacked into a fresh work folder under Documents (UniqueWorkFolder, held
// in HeldWorkFolder) by
// UnpackBook, run through the window's RunLongWork. Before that,
// OpenedBook takes where the path finally leads and which file is open, and
// the folder there must accept a new file (a test file is made and wiped),
// as every save needs one beside the book. Then the work folders that
// windows which are gone left with their records for this book
// (FindKeptFolders) are looked at (LookAtKeptFolder, within a long work
// that also wipes those without edits), and of each with edits, one after
// another, the window asks (AskKeptEdits): Continue opens the window on
// that folder instead of unpacking (HeldWorkFolder holds it, WindowRecord
// takes over its record, OpenedBook recalls the book as that open found it,
// KeptBook stays empty, ContinuesKeptEdits is set; further records wait for
// the next open), Discard goes on to the next (the folders so answered are
// wiped in a long work once the questions are over, whatever the last
// answer), Cancel closes the window and opens nothing.
// On success FileList holds every
// other file, sorted, listed through the held folder, with FileStamps
// beside it, KeptBook the book's deflated entries with those stamps,
// PackingProblems what the check of the book's packing found, and
// WindowRecord is written last (all within the long work; a window without
// a record works as ever); the caption gets " - " and the book's file
// name, and BookOpened() runs. A refused book shows its message (CannotOpenMessage,
// FolderRefusesMessage, UnpackMessage), clears
// EpubFileName and closes the window.
//
// Errors that the platform raises while the book is unpacked or checked
// ("Cannot create file <path>", ...) pass out unchanged: the book's file is
// closed, EpubFileName and WorkFolder stay set, FileList stays absent, the
// window stays open with its caption.
void OpenEpub(TOpenState& state, TOpenWindow& window, const std::vector<std::string>& arguments);

// True when `path` names a regular file (or a link to one) whose first 20
// bytes are EpubMimeType, byte for byte; what follows them does not count.
// Raises "Cannot open file <path>" when it is there but cannot be read.
bool BeginsWithEpubMimeType(const std::string& path);

// The outcome of unpacking an open book into a folder.
enum class TUnpackResult { Unpacked, CannotRetrieve, NoMimeType, NameNotKept };
struct TUnpackOutcome {
    TUnpackResult Result = TUnpackResult::CannotRetrieve;
    // NameNotKept: the entry whose name cannot be a file here, and why
    // (TUnzipOutcome's words).
    std::string Entry;
    std::string Problem;
    // CannotRetrieve: why, as one sentence about the book (TUnzipOutcome's
    // Reason): "It is not a ZIP archive.".
    std::string Reason;
};

// Unpacks the book into `folder` (ending with "/"): the core of an open,
// shared by the window and qepub. The book's "mimetype" entry is checked in
// the archive first (its first 20 bytes must be EpubMimeType) and never
// written: a book refused for it (NoMimeType), refused by UnzipToFolder
// (CannotRetrieve, with its reason: no ZIP archive, a damaged directory, an
// entry that would leave the folder, more entries than a book can count, ...;
// only damaged data leaves files written before it) or holding a name this
// system cannot keep (NameNotKept) writes nothing. `work` and `written` as
// for UnzipToFolder. Raises what UnzipToFolder raises.
TUnpackOutcome UnpackBook(const Platform::TFile& book, const std::string& folder, const TJobOptions& work = {},
                          std::vector<TArchiveFile>* written = nullptr);

// The entry "mimetype" that a book must hold, beginning with EpubMimeType.
TRequiredEntry EpubMimeTypeEntry();

// What UnpackBook tells of `unzipped`, the outcome of a book's unzipping
// (or of its look before, ListArchiveFiles) with EpubMimeTypeEntry required.
TUnpackOutcome UnpackOutcomeOf(const TUnzipOutcome& unzipped);

// The messages of a refused book. `path` is the book's path as supplied.
// The one for a book that would not open, with `error` the open's failure:
// `Cannot open file "<path>". It might be in use by another application.`
// when another program holds it (Platform::IsInUseError), else
// `Cannot open file "<path>": <the system's text>.`
std::string CannotOpenMessage(const std::string& path, Platform::TError error);
// For a book whose folder (ending with "/") refuses new files, `reason`
// being the system's text.
std::string FolderRefusesMessage(const std::string& path, const std::string& folder, const std::string& reason);
// `Cannot retrieve files from "<path>". <reason>`, the reason being one
// sentence: `It holds more entries than Quorl EPUB can save (65,535).`
std::string CannotRetrieveMessage(const std::string& path, const std::string& reason);
// Names the book by its file name alone.
std::string NoMimeTypeMessage(const std::string& path);
// `Cannot open file "<path>": the entry "<entry>" cannot be unpacked on this
// system: <problem>.`
std::string NameNotKeptMessage(const std::string& path, const std::string& entry, const std::string& problem);
// The one for an outcome of UnpackBook other than Unpacked.
std::string UnpackMessage(const TUnpackOutcome& outcome, const std::string& path);
