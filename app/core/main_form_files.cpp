// The file list and the one-second change check of the work folder.
#include "app/core/main_form.h"

#include "app/core/form_layout.h"
#include "app/core/save_epub.h"
#include "zip/files.h"
#include "zip/text.h"

#include <cstddef>
#include <vector>

bool IsEditableFile(const std::string& path)
{
    for (const char* ext : {".css", ".htm", ".html", ".ncx", ".opf", ".xhtml", ".xml", ".xpgt"})
        if (HasExtension(path, ext))
            return true;
    return false;
}

void TMainForm::FillFileList(const std::vector<Platform::TFileStamp>& stamps)
{
    const std::size_t skip = WorkFolder.size();
    std::vector<TListItem> items;
    items.reserve(FileList->size());
    ItemTags.clear();
    FileTimes.clear();
    FileTimes.reserve(FileList->size());
    for (std::size_t i = 0; i < FileList->size(); ++i) {
        const std::string& entry = (*FileList)[i];
        items.push_back({CopyTail(entry, skip + 1), entry});
        const bool editable = i < std::size_t(NotEditableTag) && IsEditableFile(entry);
        ItemTags.push_back(editable ? std::int32_t(i) : NotEditableTag);
        TFileRecord record;
        record.stamp = FileWriteTimeOf(stamps[i], record.detail);
        FileTimes.push_back(record);
    }
    View.SetItems(items);
    View.SelectItem(items.empty() ? -1 : 0);
    LstBxClick();
}

namespace {

// True when the listing, taken in `order`, is `list`.
bool SameInOrder(const TStringList& listing, const std::vector<std::size_t>& order, const TStringList& list)
{
    if (listing.size() != list.size())
        return false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (listing[order[i]] != list[i])
            return false;
    return true;
}

}  // namespace

// The files are stamped while their folders are read, and the listing is
// collated only when it differs from the last one seen: a tick on an
// unchanged folder costs about one walk of it.
void TMainForm::CheckForChanges()
{
    if (!FileList)
        return;
    WorkFolderInPlace(false);
    TStringList files;
    std::vector<Platform::TFileStamp> stamps;
    TSourceFolder(HeldWorkFolder).List("*.*", files, &stamps);
    if (files != LastListing) {
        LastListingOrder = FileListOrder(files);
        LastListing = files;
    }
    const std::vector<std::size_t>& order = LastListingOrder;
    if (!SameInOrder(files, order, *FileList)) {
        TStringList sorted;
        std::vector<Platform::TFileStamp> sortedStamps;
        sorted.reserve(files.size());
        sortedStamps.reserve(files.size());
        for (std::size_t index : order) {
            sorted.push_back(files[index]);
            sortedStamps.push_back(stamps[index]);
        }
        *FileList = std::move(sorted);
        Modified = true;
        FillFileList(sortedStamps);
    } else {
        for (std::size_t i = 0; i < FileList->size(); ++i) {
            TFileRecord now;
            now.stamp = FileWriteTimeOf(stamps[order[i]], now.detail);
            if (now.stamp != FileTimes[i].stamp || !SameDetail(now.detail, FileTimes[i].detail)) {
                Modified = true;
                break;
            }
        }
    }
    ShowModified();
}

bool TMainForm::WorkFolderInPlace(bool refusingSave)
{
    if (!HeldWorkFolder.IsOpen() || Platform::StillAtPath(HeldWorkFolder))
        return true;
    // A work folder removed from outside is nowhere else: its files are
    // simply gone from the list.
    const std::string present = Platform::PresentPath(HeldWorkFolder);
    if (present.empty())
        return true;
    if (refusingSave || !WorkFolderMovedTold) {
        WorkFolderMovedTold = true;
        ShowBox(TBoxIcon::Error, "Error", WorkFolderMovedMessage(WorkFolder, present));
    }
    return false;
}

// Save is offered, and Close becomes Cancel Changes, once a change was seen.
void TMainForm::ShowModified()
{
    View.EnableButton(TControl::SaveBtn, Modified);
    View.SetButtonCaption(TControl::CancelBtn, Modified ? CancelChangesCaption : CloseCaption);
}

void TMainForm::OfferButtons(bool offered)
{
    for (const TControlPlace& place : FormControls)
        if (place.kind == TControlKind::Button)
            View.EnableButton(place.control, offered);
    if (offered) {
        View.EnableButton(TControl::SaveBtn, Modified);
        LstBxClick();
    }
}

std::int32_t TMainForm::SelectedTag() const
{
    const int selected = View.SelectedItem();
    return selected < 0 || std::size_t(selected) >= ItemTags.size() ? NotEditableTag : ItemTags[std::size_t(selected)];
}

void TMainForm::LstBxClick()
{
    View.EnableButton(TControl::EditBtn, SelectedTag() != NotEditableTag);
}

void TMainForm::LstBxDblClick()
{
    if (SelectedTag() != NotEditableTag)
        EditBtnClick();
}
