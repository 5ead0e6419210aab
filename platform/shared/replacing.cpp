// The parts of replacing a file that both systems share: the names of the
// temporary files, and the safe replace itself on the layer's own calls.
#include "platform/shared/replacing.h"

#include "platform/platform.h"

#include <cctype>

namespace Platform {

bool Replacing::IsTempNameOf(const std::string& name, const std::string& base)
{
    const std::string prefix = base + kTempInfix;
    if (name.size() != prefix.size() + kTempRandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b)
{
    return a.found && b.found && a.device == b.device && a.file == b.file && a.size == b.size &&
           a.mtimeSeconds == b.mtimeSeconds && a.mtimeNanoseconds == b.mtimeNanoseconds &&
           a.ctimeSeconds == b.ctimeSeconds && a.ctimeNanoseconds == b.ctimeNanoseconds;
}

bool FolderTakesNewFiles(const std::string& finalPath)
{
    std::string temp;
    TFile file = CreateTempBeside(finalPath, temp);
    if (!file.IsOpen())
        return false;
    file.Close();  // a wipe leaves a file that is held open
    WipeFileAt(temp, TReadOnlyFiles::Stay);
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
    Target = FinalLinkTarget(target);
    if (Target.empty())
        return false;
    // A save that was killed left its temporary file; one that runs holds
    // its own open, and the wipe leaves such a file.
    for (const std::string& stale : TempFilesBeside(Target))
        WipeFileAt(stale, TReadOnlyFiles::Stay);
    File = CreateTempBeside(Target, TempName);
    return File.IsOpen();
}

bool TReplacingFile::Commit()
{
    if (!CopyPermissions(File, Target) || !FlushFile(File)) {
        Abandon();
        return false;
    }
    if (Guard && !Guard->MayReplace(RefusalReason)) {
        Abandon();
        RestoreLastError(TError{});
        return false;
    }
    if (!RenameReplacing(TempName, Target)) {
        Abandon();
        return false;
    }
    TempName.clear();
    Renamed = true;
    if (Guard)
        Guard->Replaced(File);
    const bool closed = File.Close();
    return FlushFolderOf(Target) && closed;
}

void TReplacingFile::Abandon()
{
    const TError error = LastError();
    if (File.IsOpen()) {
        // The wipe leaves a file alone that its owner may not write, and
        // Commit may have given ours the old file's read-only permissions.
        MakeOwnerOnly(File);
        // Closed before the wipe: a file that any program, this one
        // included, holds open is left alone.
        File.Close();
    }
    if (!TempName.empty())
        WipeFileAt(TempName, TReadOnlyFiles::Stay);
    TempName.clear();
    RestoreLastError(error);
}

}  // namespace Platform
