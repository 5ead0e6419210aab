// The file list and the one-second change check of the work folder.
#include "app/main_form.h"

#include "app/qtext.h"
#include "zip/text.h"

#include <QListWidget>
#include <QPushButton>

#include <cstring>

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

void TMainForm::CheckForChanges()
{
    if (!FileList)
        return;
    TStringList files;
    ListFiles(WorkFolder, "*.*", files);
    SortFileList(files);
    if (files != *FileList) {
        *FileList = std::move(files);
        Modified = true;
        FileTimes->SetSize(0);
        FileDetails.clear();
        LstBx->clear();
        FillFileList();
    } else {
        for (std::size_t i = 0; i < FileList->size(); ++i) {
            TFileDetail detail;
            const double stamp = FileWriteTime((*FileList)[i], detail);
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

void TMainForm::LstBxClick()
{
    EditBtn->setEnabled(SelectedTag() != NotEditableTag);
}

void TMainForm::LstBxDblClick()
{
    if (EditBtn->isEnabled())
        EditBtnClick();
}
