// TMemory: the growable byte buffer of unit Zip.
#pragma once

#include <cstdint>
#include <string>

// A buffer of less than 2 GiB that owns its block. Callers read Size and Data
// directly and may write into the first Size bytes. Capacity grows by size
// classes (16 to 256 bytes) and by a quarter more than asked above that, and
// a block of 256 bytes or more only shrinks for sizes below 256 or 0.
class TMemory {
public:
    TMemory() = default;
    ~TMemory();
    TMemory(const TMemory&) = delete;
    TMemory& operator=(const TMemory&) = delete;

    std::int32_t Capacity = 0;     // bytes allocated; 0 when there is no block
    std::uint8_t* Data = nullptr;  // the block, meaningful while Capacity != 0
    std::int32_t Size = 0;         // bytes in use

    // Makes Size n (0 <= n) and fits the block by the capacity rule; contents
    // survive up to the smaller of the old and new Size. Raises
    // Platform::EOutOfMemory, leaving the buffer unchanged, when the block
    // cannot be had or n would need 2 GiB or more.
    void SetSize(std::int64_t n);
    // SetSize(count), then copies count bytes from data.
    void SetData(const void* data, std::int64_t count);
    // Appends count bytes to the contents.
    void Append(const void* data, std::int64_t count);
    // Creates or empties the file and writes Size bytes. Raises
    // "Cannot create file <name>" or "Cannot write file <name>: <reason>".
    void SaveToFile(const std::string& name) const;
};
