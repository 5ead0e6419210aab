#include "zip/replacing.h"

#include "zip/files.h"

// ---------------------------------------------------------------- TOpenedFile

bool TOpenedFile::Take(const std::string& path, const Platform::TFile& file)
{
    Path = path;
    Final = Platform::FinalPlace(path);
    Identity = Platform::IdentityOfOpenFile(file);
    return !Final.empty();
}

TOpenedFile::TState TOpenedFile::Check() const
{
    if (Final.empty() || Platform::FinalPlace(Path) != Final)
        return TState::Elsewhere;
    const Platform::TFileIdentity now = Platform::IdentityOfEntry(Final);
    if (!now.isRegular)
        return TState::Elsewhere;
    return Platform::SameFileUnchanged(now, Identity) ? TState::Same : TState::Changed;
}

void TOpenedFile::Renew(const Platform::TFile& file)
{
    // Taken as Check will take it, from the place, once the place shows the
    // file we hold: a system may describe a file renamed after it was opened
    // by its old name, and Wine then gives it no volume. The volume is the
    // place's own, as a rename never leaves it.
    const Platform::TFileIdentity held = Platform::IdentityOfOpenFile(file);
    const Platform::TFileIdentity placed = Platform::IdentityOfEntry(Final);
    Platform::TFileIdentity placedOnHeldVolume = placed;
    placedOnHeldVolume.device = held.device;
    Identity = placed.isRegular && Platform::SameFileUnchanged(placedOnHeldVolume, held) ? placed : held;
}

// ---------------------------------------------------------------- replacing

bool FolderTakesNewFiles(const std::string& finalPath)
{
    std::string temp;
    Platform::TFile file = Platform::CreateTempBeside(finalPath, temp);
    if (!file.IsOpen())
        return false;
    file.Close();  // a wipe leaves a file that is held open
    WipeFile(temp, Platform::TReadOnlyFiles::Stay);
    return true;
}

TReplacingFile::~TReplacingFile()
{
    if (!TempName.empty())
        Abandon();
}

bool TReplacingFile::Create(const std::string& target, TReplaceGuard* guard)
{
    Renamed = false;
    Guard = guard;
    RefusalReason.clear();
    Target = Platform::FinalLinkTarget(target);
    if (Target.empty())
        return false;
    // A save that was killed left its temporary file; one that runs holds
    // its own open, and the wipe leaves such a file.
    for (const std::string& stale : Platform::TempFilesBeside(Target))
        WipeFile(stale, Platform::TReadOnlyFiles::Stay);
    File = Platform::CreateTempBeside(Target, TempName);
    return File.IsOpen();
}

bool TReplacingFile::Commit()
{
    if (!Platform::CopyPermissions(File, Target) || !Platform::FlushFile(File)) {
        Abandon();
        return false;
    }
    if (Guard && !Guard->MayReplace(RefusalReason)) {
        Abandon();
        Platform::RestoreLastError(Platform::TError{});
        return false;
    }
    if (!Platform::RenameReplacing(TempName, Target)) {
        Abandon();
        return false;
    }
    TempName.clear();
    Renamed = true;
    if (Guard)
        Guard->Replaced(File);
    const bool closed = File.Close();
    return Platform::FlushFolderOf(Target) && closed;
}

void TReplacingFile::Abandon()
{
    const Platform::TError error = Platform::LastError();
    if (File.IsOpen()) {
        // The wipe leaves a file alone that its owner may not write, and
        // Commit may have given ours the old file's read-only permissions.
        Platform::MakeOwnerOnly(File);
        // Closed before the wipe: a file that any program, this one
        // included, holds open is left alone.
        File.Close();
    }
    if (!TempName.empty())
        WipeFile(TempName, Platform::TReadOnlyFiles::Stay);
    TempName.clear();
    Platform::RestoreLastError(error);
}
