// Preview in the EPUB reader, the work folder in the file manager, and help:
// what the form hands to other programs without waiting for them.
#include "app/core/main_form.h"

#include "app/core/save_epub.h"
#include "platform/desktop.h"
#include "zip/files.h"

namespace {

const char* const NoReaderMessage =
    "Sorry, but quorl_epub cannot detect an EPUB reader in your system, or there are problems with running it.";

}  // namespace

// Packs the work folder into a fresh temporary copy and starts the EPUB
// reader on it. With no reader or no work folder no copy is made; a failed
// packing wipes its copy, never handing it over; a reader that cannot be
// started leaves the copy for the sweep at close. Each of these says so.
void TMainForm::PreviewBtnClick()
{
    const std::string reader = Platform::EpubReader();
    bool started = false;
    if (!reader.empty() && !WorkFolder.empty()) {
        const std::string copy = UniqueTempFileName(".epub");
        std::string reason;
        bool packed = false;
        {
            const TBusyCursor busy(View);
            packed = PackEpub(WorkFolder, copy, reason);
        }
        if (packed)
            started = Platform::StartApplication(reader, Platform::FileUri(copy));
        else
            WipeFile(copy);
    }
    if (!started)
        View.ShowBox(TBoxIcon::Information, "Information", NoReaderMessage);
}

void TMainForm::ViewAllBtnClick()
{
    if (!WorkFolder.empty())
        Platform::OpenWithDefaultApplication(Platform::FileUri(WorkFolder));
}

void TMainForm::HelpRequested()
{
    Platform::OpenWithDefaultApplication(Platform::HelpPageAddress());
}
