#include "app/core/open_epub.h"

#include <cerrno>
#include <cstring>

#include "zip/memory.h"
#include "zip/text.h"
#include "zip/unzip.h"

namespace {

// A refused book: the message, then the window closes without it.
void Refuse(TOpenState& state, TOpenWindow& window, const std::string& message)
{
    window.ShowError(message);
    state.EpubFileName.clear();
    window.CloseWindow();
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
    if (!book.IsOpen()) {
        Refuse(state, window, CannotOpenMessage(path, errno));
        return;
    }
    state.WorkFolder = UniqueWorkFolder(FileNamePart(path));
    AddBackslash(state.WorkFolder);
    const TUnpackResult result = UnpackBook(book, state.WorkFolder);
    if (result != TUnpackResult::Unpacked) {
        Refuse(state, window, UnpackMessage(result, path));
        return;
    }

    auto list = std::make_unique<TStringList>();
    ListFiles(state.WorkFolder, "*.*", *list);
    SortFileList(*list);
    state.FileList = std::move(list);
    window.SetCaption(window.Caption() + " - " + FileNamePart(path));
    window.BookOpened();
}

bool HasEpubMimeType(const std::string& workFolder)
{
    const std::string path = workFolder + "mimetype";
    if (!Platform::StatPath(path).isRegular)
        return false;
    TMemory content;
    content.LoadFromFile(path);
    const bool proper = static_cast<std::size_t>(content.Size) >= EpubMimeType.size() &&
                        std::memcmp(content.Data, EpubMimeType.data(), EpubMimeType.size()) == 0;
    WipeFile(path);
    return proper;
}

TUnpackResult UnpackBook(const Platform::TFile& book, const std::string& folder)
{
    if (!UnzipToFolder(book, folder))
        return TUnpackResult::CannotRetrieve;
    if (!HasEpubMimeType(folder))
        return TUnpackResult::NoMimeType;
    return TUnpackResult::Unpacked;
}

std::string CannotOpenMessage(const std::string& path, int errorNumber)
{
    if (Platform::IsInUseError(errorNumber))
        return "Cannot open file \"" + path + "\". It might be in use by another application.";
    return "Cannot open file \"" + path + "\": " + Platform::ErrorText(errorNumber) + ".";
}

std::string CannotRetrieveMessage(const std::string& path)
{
    return "Cannot retrieve files from \"" + path + "\".";
}

std::string NoMimeTypeMessage(const std::string& path)
{
    return "\"" + FileNamePart(path) + "\" does not have a proper MIME type.";
}

std::string UnpackMessage(TUnpackResult result, const std::string& path)
{
    return result == TUnpackResult::NoMimeType ? NoMimeTypeMessage(path) : CannotRetrieveMessage(path);
}
