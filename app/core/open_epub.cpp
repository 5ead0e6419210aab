#include "app/core/open_epub.h"

#include <cstdint>
#include <cstring>
#include <ctime>

#include "check/checker.h"
#include "platform/platform.h"
#include "zip/unzip.h"

namespace {

// A refused book: the message, then the window closes without it.
void Refuse(TOpenState& state, TOpenWindow& window, const std::string& message)
{
    window.ShowError(message);
    state.EpubFileName.clear();
    window.CloseWindow();
}

// What this window records of its open, now that its folder is filled.
TWindowRecord RecordOfOpen(const TOpenState& state)
{
    TWindowRecord record;
    record.Book = state.OpenedBook.FinalPath();
    record.BookIdentity = state.OpenedBook.FileIdentity();
    record.WorkFolder = state.WorkFolder;
    const Platform::TFileIdentity folder =
        Platform::IdentityOfEntry(record.WorkFolder.substr(0, record.WorkFolder.size() - 1));
    record.FolderDevice = folder.device;
    record.FolderFile = folder.file;
    record.OpenTime = static_cast<std::int64_t>(std::time(nullptr));
    return record;
}

// How the look at the book's kept edits ended.
enum class TKeptOffer { None, Continued, Cancelled };

// Opens the window's state on the kept folder: false when it cannot be held.
bool TakeUpKeptFolder(TOpenState& state, TKeptFolder& kept)
{
    const std::string& folder = kept.Record.WorkFolder;
    const std::string name = Platform::NamePartOf(folder.substr(0, folder.size() - 1));
    state.HeldWorkFolder = Platform::HoldFolder(folder.substr(0, folder.size() - name.size() - 1), name);
    if (!state.HeldWorkFolder.IsOpen())
        return false;
    state.WorkFolder = folder;
    state.OpenedBook.Recall(kept.Record.BookIdentity);
    state.WindowRecord.Adopt(kept);
    state.ContinuesKeptEdits = true;
    return true;
}

// Offers the book's kept edits back, as OpenEpub says. The folders answered
// with Discard are added to `discarded`, for the caller to wipe.
TKeptOffer OfferKeptEdits(TOpenState& state, TOpenWindow& window, const std::string& path,
                          std::vector<TKeptFolder>& discarded)
{
    std::vector<TKeptFolder> kept = FindKeptFolders(state.OpenedBook.FinalPath());
    if (kept.empty())
        return TKeptOffer::None;
    std::vector<TKeptEdits> edits(kept.size());
    window.RunLongWork([&](const TJobOptions&) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            edits[i] = LookAtKeptFolder(kept[i]);
            if (!edits[i].Changed)
                DiscardKeptFolder(kept[i]);
        }
    });
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!edits[i].Changed)
            continue;
        switch (window.AskKeptEdits(KeptEditsQuestion(path, ShownDate(edits[i].NewestTime)))) {
        case TKeptEditsAnswer::Continue:
            if (TakeUpKeptFolder(state, kept[i]))
                return TKeptOffer::Continued;
            break;
        case TKeptEditsAnswer::Discard: discarded.push_back(std::move(kept[i])); break;
        case TKeptEditsAnswer::Cancel: return TKeptOffer::Cancelled;
        }
    }
    return TKeptOffer::None;
}

// The work folder as the list shows it, listed through the held folder.
TFolderListing ListWorkFolder(const Platform::THeldFolder& folder)
{
    TFolderListing listing;
    TSourceFolder(folder).List("*.*", listing.Files, &listing.Stamps);
    return listing;
}

// Offers the book's kept edits back (OfferKeptEdits), then, in a long work,
// wipes the folders answered with Discard and lists the one continued with
// into `listing`.
TKeptOffer ResolveKeptEdits(TOpenState& state, TOpenWindow& window, const std::string& path, TFolderListing& listing)
{
    std::vector<TKeptFolder> discarded;
    const TKeptOffer offer = OfferKeptEdits(state, window, path, discarded);
    if (!discarded.empty() || offer == TKeptOffer::Continued)
        window.RunLongWork([&](const TJobOptions&) {
            for (TKeptFolder& folder : discarded)
                DiscardKeptFolder(folder);
            if (offer == TKeptOffer::Continued)
                listing = ListWorkFolder(state.HeldWorkFolder);
        });
    return offer;
}

// The open's end: FileList and FileStamps from the work folder's listing,
// the caption, BookOpened.
void FinishOpen(TOpenState& state, TOpenWindow& window, const std::string& path, const TFolderListing& listing)
{
    auto list = std::make_unique<TStringList>();
    state.FileStamps.clear();
    for (const std::size_t index : FileListOrder(listing.Files)) {
        list->push_back(listing.Files[index]);
        state.FileStamps.push_back(listing.Stamps[index]);
    }
    state.FileList = std::move(list);
    window.SetCaption(window.Caption() + " - " + Platform::NamePartOf(path));
    window.BookOpened();
}

}  // namespace

void OpenEpub(TOpenState& state, TOpenWindow& window, const std::vector<std::string>& arguments)
{
    if (!state.OpenPending)
        return;
    state.OpenPending = false;

    std::string path;
    if (arguments.size() == 1) {
        path = arguments[0];
    } else if (!window.ChooseEpub(path)) {
        window.CloseWindow();
        return;
    }
    state.EpubFileName = path;

    // Held open, for reading and writing, until the open is over.
    const Platform::TFile book = Platform::OpenBook(path);
    if (!book.IsOpen() || !state.OpenedBook.Take(path, book)) {
        Refuse(state, window, CannotOpenMessage(path, Platform::LastError()));
        return;
    }
    // Every save makes its new book beside the old one first.
    const std::string& place = state.OpenedBook.FinalPath();
    if (!Platform::FolderTakesNewFiles(place)) {
        const std::string reason = Platform::ErrorText(Platform::LastError());
        const std::string folder = place.substr(0, place.size() - Platform::NamePartOf(place).size());
        Refuse(state, window, FolderRefusesMessage(path, folder, reason));
        return;
    }
    TFolderListing listing;
    switch (ResolveKeptEdits(state, window, path, listing)) {
    case TKeptOffer::None: break;
    case TKeptOffer::Continued: FinishOpen(state, window, path, listing); return;
    case TKeptOffer::Cancelled:
        state.EpubFileName.clear();
        window.CloseWindow();
        return;
    }
    state.HeldWorkFolder = UniqueWorkFolder(Platform::NamePartOf(path));
    state.WorkFolder = state.HeldWorkFolder.Path();
    TUnpackOutcome outcome;
    window.RunLongWork([&](const TJobOptions& jobs) {
        std::vector<TArchiveFile> unpacked;
        outcome = UnpackBook(book, state.WorkFolder, jobs, &unpacked);
        if (outcome.Result != TUnpackResult::Unpacked)
            return;
        listing = ListWorkFolder(state.HeldWorkFolder);
        state.KeptBook = {state.OpenedBook.FileIdentity(), KeptEntriesOf(unpacked, state.WorkFolder, listing)};
        state.PackingProblems = CheckBookPacking(book);
        // Written last: a record on disk tells that the stamps of the open
        // were taken, so that any later edit is seen as one.
        state.WindowRecord.Write(RecordOfOpen(state));
    });
    if (outcome.Result != TUnpackResult::Unpacked) {
        Refuse(state, window, UnpackMessage(outcome, path));
        return;
    }
    FinishOpen(state, window, path, listing);
}

bool BeginsWithEpubMimeType(const std::string& path)
{
    if (!Platform::StatPath(path).isRegular)
        return false;
    const Platform::TFile file = Platform::OpenForReading(path);
    if (!file.IsOpen())
        Platform::RaiseOpenError(path);
    // Only the first bytes are read: what follows them does not count.
    std::string head(EpubMimeType.size(), '\0');
    return ReadUpTo(file, head.data(), head.size()) == head.size() && head == EpubMimeType;
}

TUnpackOutcome UnpackBook(const Platform::TFile& book, const std::string& folder, const TJobOptions& work,
                          std::vector<TArchiveFile>* written)
{
    return UnpackOutcomeOf(UnzipToFolder(book, folder, EpubMimeTypeEntry(), work, written));
}

TRequiredEntry EpubMimeTypeEntry()
{
    return {"mimetype", EpubMimeType};
}

TUnpackOutcome UnpackOutcomeOf(const TUnzipOutcome& unzipped)
{
    switch (unzipped.Result) {
    case TUnzipResult::Unzipped: return {TUnpackResult::Unpacked, "", "", ""};
    case TUnzipResult::RequiredMissing: return {TUnpackResult::NoMimeType, "", "", ""};
    case TUnzipResult::NameNotKept: return {TUnpackResult::NameNotKept, unzipped.Entry, unzipped.Problem, ""};
    case TUnzipResult::TooManyEntries:
    case TUnzipResult::Failed: break;
    }
    return {TUnpackResult::CannotRetrieve, "", "", unzipped.Reason};
}

std::string CannotOpenMessage(const std::string& path, Platform::TError error)
{
    if (Platform::IsInUseError(error))
        return "Cannot open file " + Platform::QuotedPath(path) + ". It might be in use by another application.";
    return "Cannot open file " + Platform::QuotedPath(path) + ": " + Platform::ErrorText(error) + ".";
}

std::string FolderRefusesMessage(const std::string& path, const std::string& folder, const std::string& reason)
{
    return "Cannot open file " + Platform::QuotedPath(path) + ": its folder " + Platform::QuotedPath(folder) +
           " does not accept new files (" + reason + "), so the book could not be saved there.";
}

std::string CannotRetrieveMessage(const std::string& path, const std::string& reason)
{
    return "Cannot retrieve files from " + Platform::QuotedPath(path) + ". " + reason;
}

std::string NoMimeTypeMessage(const std::string& path)
{
    return "\"" + Platform::NamePartOf(path) + "\" does not have a proper MIME type.";
}

std::string NameNotKeptMessage(const std::string& path, const std::string& entry, const std::string& problem)
{
    return "Cannot open file " + Platform::QuotedPath(path) + ": the entry \"" + entry +
           "\" cannot be unpacked on this system: " + problem + ".";
}

std::string UnpackMessage(const TUnpackOutcome& outcome, const std::string& path)
{
    switch (outcome.Result) {
    case TUnpackResult::NoMimeType: return NoMimeTypeMessage(path);
    case TUnpackResult::NameNotKept: return NameNotKeptMessage(path, outcome.Entry, outcome.Problem);
    case TUnpackResult::Unpacked:
    case TUnpackResult::CannotRetrieve: break;
    }
    return CannotRetrieveMessage(path, outcome.Reason);
}
