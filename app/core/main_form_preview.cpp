// Preview in the EPUB reader, the work folder in the file manager, and help:
// what the form hands to other programs without waiting for them.
#include "app/core/main_form.h"

#include "app/core/save_epub.h"
#include "platform/desktop.h"
#include "zip/files.h"

namespace {

const char* const NoReaderMessage =
    "Sorry, but quorl_epub cannot detect an EPUB reader in your system, or there are problems with running it.";

// Reserves a fresh name for a preview copy in the temp folder: false when the
// folder refuses the file, which is no error of the book's but the same
// failure to preview as a missing reader.
bool ReserveTempCopy(std::string& copy)
{
    try {
        copy = UniqueTempFileName(".epub");
        return true;
    } catch (const Platform::EPlatformError&) {
        return false;
    }
}

}  // namespace

// Packs the work folder into a fresh temporary copy, as a save would (the
// book's own files whatever their names), and starts the EPUB reader on it.
// With no reader, no work folder or a temp folder that refuses the copy, no
// copy is made; a failed packing wipes its copy, never handing it over; a
// reader that cannot be started leaves the copy for the sweep at close, and
// the box names it, to be opened by hand. Each of these says so.
void TMainForm::PreviewBtnClick()
{
    const std::string reader = Platform::EpubReader();
    std::string copy;
    bool packed = false;
    if (!reader.empty() && !WorkFolder.empty() && ReserveTempCopy(copy)) {
        std::string reason;
        RunLongWork([&](const TJobOptions& jobs) {
            TPackOptions options;
            options.BookFiles = &BookFiles;
            options.Work = jobs;
            packed = PackEpub(HeldWorkFolder, copy, reason, nullptr, options);
        });
        if (!packed)
            WipeFile(copy, Platform::TReadOnlyFiles::Stay);
        else if (Platform::StartApplication(reader, Platform::FileUri(copy)))
            return;
    }
    std::string message = NoReaderMessage;
    if (packed)
        message += " Open " + Platform::QuotedPath(copy) + " by hand.";
    ShowBox(TBoxIcon::Information, "Information", message);
}

void TMainForm::ViewAllBtnClick()
{
    if (!WorkFolder.empty())
        OpenOrTellHow(Platform::FileUri(WorkFolder));
}

void TMainForm::HelpRequested()
{
    OpenOrTellHow(Platform::HelpPageAddress());
}

void TMainForm::OpenOrTellHow(const std::string& uri)
{
    if (Platform::OpenWithDefaultApplication(uri))
        return;
    ShowBox(TBoxIcon::Information, "Information",
            "No program could be found to open \"" + Platform::PathOrAddress(uri) + "\". Open it by hand.");
}
