// File images: a read-only mapping of the whole file, or a copy in memory.
//
// The book is open without write sharing while it is mapped, so no other
// program can shrink it under the mapping: an image is never damaged here.
#include "platform/win32/internal.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace Platform {

namespace {

constexpr std::uint64_t kImageLimit = std::uint64_t(1) << 32;  // 4 GiB: sizes are 32-bit

// Which entries of the table of live mappings are taken.
std::atomic<bool> mappingTaken[TFileImage::kMostMapped];

// Takes a free entry of the table; -1 when all are taken.
int TakeMappingSlot()
{
    for (int slot = 0; slot < TFileImage::kMostMapped; ++slot) {
        bool expected = false;
        if (mappingTaken[slot].compare_exchange_strong(expected, true))
            return slot;
    }
    return -1;
}

// A read-only view of the whole file; null (the error set) on failure.
const std::uint8_t* MapWhole(HANDLE file)
{
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return nullptr;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD error = GetLastError();
    CloseHandle(mapping);  // the view keeps the mapping alive
    SetLastError(error);
    return static_cast<const std::uint8_t*>(view);
}

// Reads the whole file from its start; false when it ends early or fails.
// The file's position is put back.
bool ReadWhole(HANDLE file, std::uint8_t* buffer, std::uint64_t size)
{
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return false;
    bool complete = true;
    std::uint64_t done = 0;
    while (complete && done < size) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(done);
        at.OffsetHigh = static_cast<DWORD>(done >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(size - done, std::uint64_t(1) << 30));
        DWORD read = 0;
        complete = ReadFile(file, buffer + done, chunk, &read, &at) != 0;
        if (complete && read == 0) {
            SetLastError(ERROR_HANDLE_EOF);  // the file shrank meanwhile
            complete = false;
        }
        done += read;
    }
    const DWORD error = GetLastError();
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    SetLastError(error);
    return complete;
}

}  // namespace

TFileImage::~TFileImage()
{
    Release();
}

void TFileImage::Release()
{
    if (Slot >= 0) {
        UnmapViewOfFile(Bytes);
        mappingTaken[Slot].store(false);
        Slot = -1;
    }
    Copy = std::vector<std::uint8_t>();
    Bytes = nullptr;
    ByteCount = 0;
}

bool TFileImage::Load(const TFile& file)
{
    static const std::uint8_t kNoBytes[1] = {0};
    Release();
    const HANDLE handle = Win32::Handle(file);
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(handle, &fileSize))
        return false;
    const std::uint64_t size = static_cast<std::uint64_t>(fileSize.QuadPart);
    if (size >= kImageLimit) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    if (size == 0) {
        Bytes = kNoBytes;
        return true;
    }
    const int slot = TakeMappingSlot();
    if (slot >= 0) {
        if (const std::uint8_t* view = MapWhole(handle)) {
            Slot = slot;
            Bytes = view;
            ByteCount = size;
            return true;
        }
        mappingTaken[slot].store(false);
    }
    try {
        Copy.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    if (!ReadWhole(handle, Copy.data(), size)) {
        Copy = std::vector<std::uint8_t>();
        return false;
    }
    Bytes = Copy.data();
    ByteCount = size;
    return true;
}

bool TFileImage::Damaged() const
{
    return false;
}

void TFileImage::ReleasePages(std::uint64_t offset, std::uint64_t length) const
{
    if (Slot < 0 || offset >= ByteCount)
        return;
    // Unlocking pages that are not locked takes them out of the working set
    // (and fails with ERROR_NOT_LOCKED, which is no failure here); the view
    // reads them from the file again when they are touched.
    VirtualUnlock(const_cast<std::uint8_t*>(Bytes + offset), static_cast<SIZE_T>(std::min(length, ByteCount - offset)));
}

}  // namespace Platform
