// Opens by names relative to an open folder, through the native call that
// takes a folder handle as the root of a name.
#include "platform/win32/internal.h"

#include <limits>

namespace Platform::Win32 {

TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool IdOf(HANDLE file, TFileId& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    id = IdOf(info);
    return true;
}

bool IsOnePart(const std::string& name)
{
    const bool onePart = !name.empty() && name != "." && name != ".." &&
                         name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
    if (!onePart)
        SetLastError(ERROR_INVALID_NAME);
    return onePart;
}

TFile OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG options,
                   ULONG disposition)
{
    constexpr std::size_t kMostUnits = std::numeric_limits<USHORT>::max() / sizeof(wchar_t);
    if (name.size() > kMostUnits) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    // Names are told apart without regard to case, as the Win32 calls do.
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result =
        NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                     disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!NT_SUCCESS(result)) {
        SetLastError(RtlNtStatusToDosError(result));
        return {};
    }
    return Adopt(handle);
}

}  // namespace Platform::Win32
