// The file list and the one-second change check of the work folder.
#include "app/main_form.h"

#include "app/file_stamp.h"
#include "app/qtext.h"
#include "zip/files.h"
#include "zip/text.h"

#include <QListWidget>
#include <QPushButton>

#include <cstddef>
#include <cstring>
#include <vector>

bool IsEditableFile(const std::string& path)
{
    for (const char* ext : {".css", ".htm", ".html", ".ncx", ".opf", ".xhtml", ".xml", ".xpgt"})
        if (HasExtension(path, ext))
            return true;
    return false;
}

void TMainForm::FillFileList()
{
    const std::size_t skip = WorkFolder.size();
    for (std::size_t i = 0; i < FileList->size(); ++i) {
        const std::string& entry = (*FileList)[i];
        auto* item = new QListWidgetItem(ToQt(CopyTail(entry, skip + 1)));
        item->setToolTip(ToQt(entry));
        const bool editable = i < std::size_t(NotEditableTag) && IsEditableFile(entry);
        item->setData(Qt::UserRole, editable ? std::int32_t(i) : NotEditableTag);
        LstBx->addItem(item);
        TFileDetail detail;
        const double stamp = FileWriteTime(entry, detail);
        FileTimes->Append(&stamp, sizeof stamp);
        FileDetails.push_back(detail);
    }
    LstBx->setCurrentRow(LstBx->count() > 0 ? 0 : -1);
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
// collated only when it is no longer the last one seen: a tick on an unchanged
// folder costs about one walk of it.
void TMainForm::CheckForChanges()
{
    if (!FileList)
        return;
    TStringList files;
    std::vector<Platform::TFileStamp> stamps;
    ListFilesStamped(WorkFolder, "*.*", files, stamps);
    const std::vector<std::size_t> order = FileListOrder(files);
    if (!SameInOrder(files, order, *FileList)) {
        SortFileList(files);
        *FileList = std::move(files);
        Modified = true;
        FileTimes->SetSize(0);
        FileDetails.clear();
        LstBx->clear();
        FillFileList();
    } else {
        for (std::size_t i = 0; i < FileList->size(); ++i) {
            TFileDetail detail;
            const double stamp = FileWriteTimeOf(stamps[order[i]], detail);
            if (std::memcmp(&stamp, FileTimes->Data + i * sizeof stamp, sizeof stamp) != 0 ||
                !SameDetail(detail, FileDetails[i])) {
                Modified = true;
                break;
            }
        }
    }
    ShowModified();
}

// Save is offered, and Close becomes Cancel Changes, once a change was seen.
void TMainForm::ShowModified()
{
    SaveBtn->setEnabled(Modified);
    CancelBtn->setText(Modified ? CancelChangesCaption : CloseCaption);
}

std::int32_t TMainForm::SelectedTag() const
{
    const QList<QListWidgetItem*> selected = LstBx->selectedItems();
    return selected.isEmpty() ? NotEditableTag : selected.front()->data(Qt::UserRole).toInt();
}

QItemSelectionModel::SelectionFlags TFileListBox::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const
{
    // No item under the click, or a Ctrl+click that would take the one
    // selection away: the selection stays as it is.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TMainForm::LstBxClick()
{
    EditBtn->setEnabled(SelectedTag() != NotEditableTag);
}

void TMainForm::LstBxDblClick()
{
    if (EditBtn->isEnabled())
        EditBtnClick();
}
