// Little-endian numbers in byte buffers, and a bounds-checked reader over a
// range of bytes (an archive image, a record inside it).
//
// Bytes on the wire go through these helpers only: never a cast of a buffer
// pointer to a wider type, never a packed struct.
#pragma once

#include <cstdint>

// The 16- or 32-bit little-endian number that starts at p.
inline std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Stores value at p as a 16- or 32-bit little-endian number.
inline void PutU16(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutU32(std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// True when the `length` bytes from `offset` lie inside a range of `size`
// bytes. Cannot overflow, whatever the three numbers are.
constexpr bool RangeFits(std::uint64_t size, std::uint64_t offset, std::uint64_t length)
{
    return offset <= size && length <= size - offset;
}

// A read-only view of `Size()` bytes with a cursor. Every read is checked
// against the view; one that does not fit returns 0 (or an empty view), reads
// nothing and clears Ok() for good, so a caller reads a whole record and then
// tests Ok() once. The bytes must outlive the reader.
class TByteReader {
public:
    TByteReader() = default;
    TByteReader(const std::uint8_t* data, std::uint64_t size) : Bytes(data), ByteCount(size) {}

    // False once any read or move did not fit.
    bool Ok() const { return Sound; }
    const std::uint8_t* Data() const { return Bytes; }
    std::uint64_t Size() const { return ByteCount; }
    std::uint64_t Position() const { return ReadPosition; }
    // Bytes from the cursor to the end.
    std::uint64_t Remaining() const { return ByteCount - ReadPosition; }

    // Numbers at an offset from the start; the cursor stays.
    std::uint16_t U16At(std::uint64_t offset) { return Fits(offset, 2) ? GetU16(Bytes + offset) : 0; }
    std::uint32_t U32At(std::uint64_t offset) { return Fits(offset, 4) ? GetU32(Bytes + offset) : 0; }
    // The `length` bytes from `offset` as a reader of their own (cursor at 0);
    // an empty reader that is not Ok() when they do not fit.
    TByteReader Range(std::uint64_t offset, std::uint64_t length)
    {
        if (!Fits(offset, length))
            return Failed();
        return TByteReader(Bytes + offset, length);
    }

    // Moves the cursor to `offset` (Size() included).
    void Seek(std::uint64_t offset)
    {
        if (Fits(offset, 0))
            ReadPosition = offset;
    }
    // Moves the cursor `count` bytes on.
    void Skip(std::uint64_t count)
    {
        if (Fits(ReadPosition, count))
            ReadPosition += count;
    }
    // Numbers at the cursor; the cursor moves past them.
    std::uint16_t U16()
    {
        const std::uint16_t value = U16At(ReadPosition);
        Skip(2);
        return value;
    }
    std::uint32_t U32()
    {
        const std::uint32_t value = U32At(ReadPosition);
        Skip(4);
        return value;
    }
    // The next `count` bytes as a reader of their own; the cursor moves past them.
    TByteReader Take(std::uint64_t count)
    {
        TByteReader taken = Range(ReadPosition, count);
        Skip(count);
        return taken;
    }

private:
    bool Fits(std::uint64_t offset, std::uint64_t length)
    {
        if (Sound && RangeFits(ByteCount, offset, length))
            return true;
        Sound = false;
        return false;
    }
    static TByteReader Failed()
    {
        TByteReader failed;
        failed.Sound = false;
        return failed;
    }

    const std::uint8_t* Bytes = nullptr;
    std::uint64_t ByteCount = 0;
    std::uint64_t ReadPosition = 0;
    bool Sound = true;
};
