#include "zip/replacing.h"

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
