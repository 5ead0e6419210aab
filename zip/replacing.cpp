#include "zip/replacing.h"

#include <cerrno>

#include "zip/files.h"

namespace {

// Permission bits (owner, group, others) carried over from the old file.
constexpr std::uint32_t kPermissionBits = 0777;
// The mode of the temporary file until it takes the old file's place.
constexpr std::uint32_t kTemporaryMode = 0600;

}  // namespace

TReplacingFile::~TReplacingFile()
{
    if (!TempName.empty())
        Abandon();
}

bool TReplacingFile::Create(const std::string& target)
{
    Renamed = false;
    Target = Platform::FinalLinkTarget(target);
    if (Target.empty())
        return false;
    File = Platform::CreateTempBeside(Target, TempName);
    return File.IsOpen();
}

bool TReplacingFile::Commit()
{
    const Platform::TFileStamp old = Platform::StatPath(Target);
    const std::uint32_t mode = old.found ? old.mode & kPermissionBits : Platform::NewFileMode();
    if (!Platform::SetMode(File, mode) || !Platform::FlushFile(File) ||
        !Platform::RenameReplacing(TempName, Target)) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    TempName.clear();
    Renamed = true;
    const bool closed = File.Close();
    return Platform::FlushFolderOf(Target) && closed;
}

void TReplacingFile::Abandon()
{
    const int error = errno;
    if (File.IsOpen()) {
        // The wipe leaves a file alone that its owner may not write, and
        // Commit may have given ours the old file's read-only mode.
        Platform::SetMode(File, kTemporaryMode);
        // Closed before the wipe: its write lease is refused while any
        // descriptor, ours included, holds the file open.
        File.Close();
    }
    if (!TempName.empty())
        WipeFile(TempName, Platform::TReadOnlyFiles::Stay);
    TempName.clear();
    errno = error;
}
