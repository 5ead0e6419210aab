/*
 * Keeps, for each window, a small record of its book and work folder beside a lock file, so that a
 * later start can find edits left by a program that ended early. Write makes the pair;
 * FindKeptFolders tries the lock of each record it can read, and getting it means that the owner
 * is gone. The held lock then travels in TKeptFolder until Adopt hands it to the new window or
 * DiscardKeptFolder lets it go. DiscardKeptFolder wipes without checking again, so it relies on
 * FolderQualifies having passed in FindKeptFolders.
 */
#include "app/core/kept_edits.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "app/core/open_epub.h"
#include "platform/platform.h"
#include "zip/files.h"
#include "zip/unzip.h"

namespace {

// ParseRecord wants exactly this first line, so changing the text makes it refuse the records
// already on disk.
const char kFormatLine[] = "quorl_epub window record 1";
const char kRecordExtension[] = ".record";
const char kLockExtension[] = ".lock";

// A path with "%", control bytes and DEL as "%XX", so that it fits a line.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            char code[4];
            // A line feed becomes "%0A". The digits are upper case because HexDigit reads back no
            // other.
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Gives false when a "%" lacks two upper-case hex digits after it; `out` then holds the part read
// so far.
bool Unescaped(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
            return false;
        // "%25" gives 2 * 16 + 5 = 37, the "%" itself.
        out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        i += 2;
    }
    return true;
}

// A whole decimal number (a leading "-" allowed); false for anything else.
template <typename T> bool ReadNumber(const std::string& text, T& value)
{
    // Twenty characters hold the largest unsigned 64-bit number and also the smallest signed one
    // with its "-".
    if (text.empty() || text.size() > 20)
        return false;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos)
        return false;
    try {
        // Numbers without a sign are parsed as unsigned, since device and file numbers may use all
        // 64 bits: 18446744073709551615 passes through long long as -1 and comes back whole in an
        // unsigned 64-bit T. A number out of range throws and ends as false.
        value = static_cast<T>(start ? std::stoll(text) : static_cast<long long>(std::stoull(text)));
    } catch (...) {
        return false;
    }
    return true;
}

// A fresh name for this window's record and lock.
std::string NewStem(const std::string& folder)
{
    std::random_device random;
    char name[40];
    std::snprintf(name, sizeof name, "window-%08x%08x", random(), random());
    // Joined as it stands, so `folder` must already end with its separator.
    return folder + name;
}

// Reads the file's first kMostRecordBytes + 1 bytes; false when it cannot be
// read or holds more.
bool ReadSmallFile(const std::string& path, std::string& text)
{
    const Platform::TFile file = Platform::OpenForReading(path);
    if (!file.IsOpen())
        return false;
    text.assign(kMostRecordBytes + 1, '\0');
    text.resize(ReadUpTo(file, text.data(), text.size()));
    return text.size() <= kMostRecordBytes;
}

// Drops a record and its lock, `lock` (held) let go after the record, so
// that no record is ever seen without its lock held.
void RemoveRecordFiles(const std::string& stem, Platform::TLockFile& lock)
{
    WipeFile(stem + kRecordExtension, Platform::TReadOnlyFiles::Wipe);
    lock.Release();
    WipeFile(stem + kLockExtension, Platform::TReadOnlyFiles::Wipe);
}

// The folder work folders are made in (UniqueWorkFolder's).
std::string WorkFoldersPlace()
{
    // FolderQualifies compares against this place as it is now. If the documents folder has moved
    // since, older work folders no longer qualify, and FindKeptFolders drops their records but
    // leaves the folders.
    const std::string documents = Platform::DocumentsFolder();
    return documents.empty() ? Platform::TempFolder() : documents;
}

// True for "<name>" and "<name>(N)", N a whole number.
bool NamedAfter(const std::string& folderName, const std::string& bookName)
{
    if (folderName == bookName)
        return true;
    // The 3 stands for "(", at least one digit and ")". For "book(12)" and "book", the number
    // starts at 5 and is 8 - 4 - 2 = 2 characters long.
    if (folderName.size() < bookName.size() + 3 || folderName.compare(0, bookName.size(), bookName) != 0 ||
        folderName[bookName.size()] != '(' || folderName.back() != ')')
        return false;
    const std::string number = folderName.substr(bookName.size() + 1, folderName.size() - bookName.size() - 2);
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// True when the book holds other file names than `names`, or cannot be read.
bool BookNamesDiffer(const std::string& book, const std::set<std::string>& names)
{
    const Platform::TFile file = Platform::OpenForReading(book);
    Platform::TFileImage image;
    std::vector<TArchiveFile> entries;
    // An unreadable book counts as different, so that doubt leads to the edits being reported as
    // changed.
    if (!file.IsOpen() || ListArchiveFiles(file, EpubMimeTypeEntry(), image, entries).Result != TUnzipResult::Unzipped)
        return true;
    std::set<std::string> entryNames;
    for (const TArchiveFile& entry : entries)
        entryNames.insert(entry.Path);
    return names != entryNames;
}

}  // namespace

std::string RecordText(const TWindowRecord& r)
{
    const Platform::TFileIdentity& b = r.BookIdentity;
    std::string text = std::string(kFormatLine) + "\n";
    text += "book " + Escaped(r.Book) + "\n";
    // ParseRecord reads these seven numbers back by position, so their order must match there; the
    // order of the lines is free after the first.
    text += "book-identity " + std::to_string(b.device) + " " + std::to_string(b.file) + " " + std::to_string(b.size) +
            " " + std::to_string(b.mtimeSeconds) + " " + std::to_string(b.mtimeNanoseconds) + " " +
            std::to_string(b.ctimeSeconds) + " " + std::to_string(b.ctimeNanoseconds) + "\n";
    text += "folder " + Escaped(r.WorkFolder) + "\n";
    text += "folder-identity " + std::to_string(r.FolderDevice) + " " + std::to_string(r.FolderFile) + "\n";
    text += "opened " + std::to_string(r.OpenTime) + "\n";
    return text;
}

bool ParseRecord(const std::string& text, TWindowRecord& record)
{
    std::map<std::string, std::vector<std::string>> fields;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Each line must be ended, so a record cut off within a line is refused.
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kFormatLine)
                return false;
            first = false;
            continue;
        }
        std::vector<std::string> words;
        // The "<=" keeps an empty last word: "book " gives "book" and "", and an empty line gives
        // one empty word, so front() below has something to return.
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t space = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
        const std::string key = words.front();
        words.erase(words.begin());
        // A repeated key replaces the earlier line, and an unknown key is ignored.
        fields[key] = words;
    }
    const auto field = [&](const char* key, std::size_t count) -> const std::vector<std::string>* {
        const auto found = fields.find(key);
        return found != fields.end() && found->second.size() == count ? &found->second : nullptr;
    };
    const auto* book = field("book", 1);
    const auto* id = field("book-identity", 7);
    const auto* folder = field("folder", 1);
    const auto* folderId = field("folder-identity", 2);
    const auto* opened = field("opened", 1);
    if (!book || !id || !folder || !folderId || !opened)
        return false;
    Platform::TFileIdentity& b = record.BookIdentity;
    // The text does not carry these two flags; a parsed identity is taken as that of a regular
    // file that was found.
    b.found = b.isRegular = true;
    // On false, `record` may be partly filled. The final "/" is required because FolderQualifies
    // cuts off the last character and LookAtKeptFolder cuts the folder's length from each path.
    return Unescaped((*book)[0], record.Book) && Unescaped((*folder)[0], record.WorkFolder) &&
           ReadNumber((*id)[0], b.device) && ReadNumber((*id)[1], b.file) && ReadNumber((*id)[2], b.size) &&
           ReadNumber((*id)[3], b.mtimeSeconds) && ReadNumber((*id)[4], b.mtimeNanoseconds) &&
           ReadNumber((*id)[5], b.ctimeSeconds) && ReadNumber((*id)[6], b.ctimeNanoseconds) &&
           ReadNumber((*folderId)[0], record.FolderDevice) && ReadNumber((*folderId)[1], record.FolderFile) &&
           ReadNumber((*opened)[0], record.OpenTime) && !record.WorkFolder.empty() && record.WorkFolder.back() == '/';
}

bool TWindowRecordFile::Write(const TWindowRecord& record)
{
    const std::string folder = Platform::StateFolder();
    if (folder.empty())
        return false;
    ForceFolders(folder);
    Stem = NewStem(folder);
    // The lock comes before the record: a record whose lock can be taken reads as left behind, and
    // another window could claim this one.
    if (Lock.Take(Stem + kLockExtension) != Platform::TLockResult::Taken)
        return false;
    Platform::TReplacingFile file;
    const std::string text = RecordText(record);
    if (file.Create(Stem + kRecordExtension) && Platform::WriteAll(file.Output(), text.data(), text.size()) &&
        file.Commit())
        return true;
    Remove();
    return false;
}

void TWindowRecordFile::Remove()
{
    // An empty Stem means that there is nothing to drop, so a repeated call does nothing.
    if (Stem.empty())
        return;
    RemoveRecordFiles(Stem, Lock);
    Stem.clear();
}

void TWindowRecordFile::Adopt(TKeptFolder& kept)
{
    // This window's own files go first, as their names would be lost once Stem is replaced.
    Remove();
    Stem = kept.Stem;
    // Moved, not released and taken again, so that no other window can step in between. Afterwards
    // `kept` must not go to DiscardKeptFolder.
    Lock = std::move(*kept.Lock);
}

std::string KeptEditsQuestion(const std::string& book, const std::string& date)
{
    return "Edits to " + Platform::QuotedPath(book) + " made on " + date +
           " were not saved: the program ended before they could be saved. Yes: continue with those edits. No: "
           "discard them (they are wiped). Cancel: leave them as they are and open nothing.";
}

// Decides whether a recorded folder may be continued with or wiped. The record is just text on
// disk, so place, name, privacy and identity are each compared with what is there now. The path
// must be non-empty and end in "/", as ParseRecord ensures.
bool FolderQualifies(const TWindowRecord& record)
{
    const std::string& folder = record.WorkFolder;
    const std::string name = Platform::NamePartOf(folder.substr(0, folder.size() - 1));
    // Rebuilding the path from its last name proves that the folder lies directly in the expected
    // place, not deeper or elsewhere.
    if (folder != WorkFoldersPlace() + name + "/" || !NamedAfter(name, Platform::NamePartOf(record.Book)))
        return false;
    if (!Platform::IsOwnPrivateFolder(folder))
        return false;
    const Platform::TFileIdentity now = Platform::IdentityOfEntry(folder.substr(0, folder.size() - 1));
    // Device and file number tell the recorded folder from another one made later under the same
    // name.
    return now.found && now.device == record.FolderDevice && now.file == record.FolderFile;
}

// An empty `book` asks for the kept folders of all books. Records that cannot be read or parsed
// are passed over and stay on disk.
std::vector<TKeptFolder> FindKeptFolders(const std::string& book)
{
    std::vector<TKeptFolder> kept;
    const std::string folder = Platform::StateFolder();
    std::vector<Platform::TFolderEntry> entries;
    if (folder.empty() || !Platform::ReadFolder(folder, entries))
        return kept;
    for (const Platform::TFolderEntry& entry : entries) {
        const std::string& name = entry.name;
        // Where the extension would start: 1 for "a.record". A name shorter than the extension
        // gives 0, so the whole name is compared and fails.
        const std::size_t extension = name.size() - std::min(name.size(), sizeof kRecordExtension - 1);
        if (entry.isFolder || name.compare(extension, std::string::npos, kRecordExtension) != 0)
            continue;
        TKeptFolder found;
        found.Stem = folder + name.substr(0, extension);
        std::string text;
        if (!ReadSmallFile(folder + name, text) || !ParseRecord(text, found.Record))
            continue;
        // Tested before the lock is tried, so that a search for one book leaves the locks of other
        // books' records alone.
        if (!book.empty() && found.Record.Book != book)
            continue;
        found.Lock = std::make_unique<Platform::TLockFile>();
        if (found.Lock->Take(found.Stem + kLockExtension) != Platform::TLockResult::Taken)
            continue;  // its window lives, or the lock cannot be told: counted alive
        if (!FolderQualifies(found.Record)) {
            // Only the record and its lock go; the folder stays, because it may not be the one
            // that this program made.
            RemoveRecordFiles(found.Stem, *found.Lock);
            continue;
        }
        // The lock goes along with the result, so no other window can claim the folder while the
        // question is up.
        kept.push_back(std::move(found));
    }
    return kept;
}

// Looks for signs of edits and reports a change when in doubt. NewestTime is the latest write time
// among the files found, or the open time when none was found.
TKeptEdits LookAtKeptFolder(const TKeptFolder& kept)
{
    const TWindowRecord& record = kept.Record;
    TStringList files;
    std::vector<Platform::TFileStamp> stamps;
    ListFilesStamped(record.WorkFolder, "*.*", files, stamps);
    TKeptEdits edits;
    edits.NewestTime = record.OpenTime;
    bool any = false;
    std::set<std::string> names;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Cut to the path inside the folder, the form that the book's entry names have. A file
        // that could not be looked up still counts by name.
        names.insert(files[i].substr(record.WorkFolder.size()));
        if (!stamps[i].found)
            continue;
        // The first file found replaces the open time even when it is older. Opened at 100 with
        // files of 90 and 95, the result is 95 and no change by time.
        if (!any || stamps[i].mtimeSeconds > edits.NewestTime)
            edits.NewestTime = stamps[i].mtimeSeconds;
        any = true;
    }
    const Platform::TFileIdentity book = Platform::IdentityOfEntry(record.Book);
    // The ">=" counts a write in the same second as the opening, which whole seconds cannot tell
    // apart. The names are compared too, as deleting a file leaves the times of the others as they
    // were; this comes last because it has to read the book.
    edits.Changed = !book.found || !Platform::SameFileUnchanged(book, record.BookIdentity) ||
                    (any && edits.NewestTime >= record.OpenTime) || BookNamesDiffer(record.Book, names);
    return edits;
}

std::string ShownDate(std::int64_t seconds)
{
    const Platform::TLocalTime t = Platform::ToLocalTime(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

void DiscardKeptFolder(TKeptFolder& kept)
{
    // The folder goes before its record, so that if the program ends midway the record still leads
    // the next start to what is left.
    WipeFolder(kept.Record.WorkFolder);
    RemoveRecordFiles(kept.Stem, *kept.Lock);
}
