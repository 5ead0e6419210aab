// The records that let the edits of a window that ended without saving them
// be found again: one per window in the state folder, beside a lock that
// the window holds while it lives, so that a record whose lock can be taken
// belongs to no living window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

// What a window records of its open.
struct TWindowRecord {
    std::string Book;                      // the book's final place (TOpenedFile::FinalPath)
    Platform::TFileIdentity BookIdentity;  // the book as it was opened
    std::string WorkFolder;                // ends with "/"
    std::uint64_t FolderDevice = 0;        // the work folder's identity
    std::uint64_t FolderFile = 0;
    std::int64_t OpenTime = 0;  // seconds since 1970 (UTC)
};

// The most bytes a record may have; a longer file is no record.
inline constexpr std::size_t kMostRecordBytes = 8192;

// The record as its file holds it: a first line naming the format, then a
// line per field ("book <path>"), paths with "%", control bytes and DEL
// written as "%XX".
std::string RecordText(const TWindowRecord& record);
// Reads a record's text; false when it is damaged (a field missing, a
// number or an escape that does not read).
bool ParseRecord(const std::string& text, TWindowRecord& record);

struct TKeptFolder;

// The record and lock of this window.
class TWindowRecordFile {
public:
    TWindowRecordFile() = default;
    TWindowRecordFile(const TWindowRecordFile&) = delete;
    TWindowRecordFile& operator=(const TWindowRecordFile&) = delete;

    // Takes a lock of a new name in the state folder (made when missing) and
    // writes the record beside it with the safe replace of a save. False when
    // either fails: the window then goes on without one.
    bool Write(const TWindowRecord& record);
    // The work folder was wiped: the record and the lock go. (When the
    // folder is kept, the record stays for a later open and the lock goes
    // with the process.)
    void Remove();
    // Takes over the record and the held lock of `kept`, whose edits this
    // window continues.
    void Adopt(TKeptFolder& kept);

private:
    Platform::TLockFile Lock;
    std::string Stem;  // the record's and the lock's path but their extension
};

// A work folder that a window which is gone left with its record; the lock
// of that window is held by this object, so that no other opener takes the
// same folder meanwhile.
struct TKeptFolder {
    TWindowRecord Record;
    std::string Stem;
    std::unique_ptr<Platform::TLockFile> Lock;
};

// The question of an open that finds kept edits of its book: `book` as the
// user named it, `date` as ShownDate gives it.
std::string KeptEditsQuestion(const std::string& book, const std::string& date);

// True when the folder that `record` names may be offered back or wiped:
// directly in the Documents folder (or the temporary folder that stands in
// for it), named after the book ("<book name>" or "<book name>(N)"), a real
// folder of the current user's that only the user may use, and still the
// folder recorded.
bool FolderQualifies(const TWindowRecord& record);

// The records of the windows that are gone, their locks taken. A damaged
// record, or one whose lock cannot be had, is left alone; one whose folder
// does not qualify (FolderQualifies) is dropped with its lock. `book`, when
// not empty, keeps only the records of that book (its final place).
std::vector<TKeptFolder> FindKeptFolders(const std::string& book = "");

// What a kept folder holds.
struct TKeptEdits {
    // True when it holds edits: the book changed since that open, or some
    // file is not older than the open (times in whole seconds: an edit in
    // the second of the open counts), or the files differ by name from the
    // book's entries.
    bool Changed = false;
    // The newest modification time among its files (seconds since 1970);
    // the open time when it holds none.
    std::int64_t NewestTime = 0;
};
// Looks through the kept folder (one listing) and the book.
TKeptEdits LookAtKeptFolder(const TKeptFolder& kept);
// A date as the question and qepub kept show it: "YYYY-MM-DD HH:MM", local time.
std::string ShownDate(std::int64_t seconds);
// Wipes the kept folder as a close does, then drops its record and lock.
void DiscardKeptFolder(TKeptFolder& kept);
