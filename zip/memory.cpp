/*
 * Keeps a byte block on the C heap, where SetData and Append both go through SetSize, which asks
 * CapacityFor for a capacity and touches the block only when that differs from the present one.
 */
#include "zip/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/platform.h"

namespace {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

// The capacity that the rule gives a buffer of `capacity` bytes asked to hold n.
std::int64_t CapacityFor(std::int64_t n, std::int64_t capacity)
{
    if (n == capacity)
        return capacity;
    if (n == 0)
        return 0;
    // The present capacity plays no part here, so a larger block shrinks to its class. The class
    // ends up above n: 100 gives 128, and 16 gives 32.
    if (n < 256) {
        std::int64_t sizeClass = 16;
        while (sizeClass <= n)
            sizeClass *= 2;
        return sizeClass;
    }
    if (n <= capacity)
        return capacity;
    // 1,000 bytes asked of a smaller block give 1,250. The sum is 64-bit, so it cannot overflow
    // before it is capped.
    std::int64_t grown = n + n / 4;
    return grown > kLargestSize ? kLargestSize : grown;
}

}  // namespace

TMemory::~TMemory()
{
    std::free(Data);
}

void TMemory::SetSize(std::int64_t n)
{
    if (n < 0 || n > kLargestSize)
        throw Platform::EOutOfMemory();
    const std::int64_t newCapacity = CapacityFor(n, Capacity);
    if (newCapacity != Capacity) {
        if (newCapacity == 0) {
            std::free(Data);
            Data = nullptr;
        } else {
            // A failed realloc leaves the old block allocated, so the result goes to a local
            // first; assigned straight to Data, it would lose the pointer to that block.
            void* block = std::realloc(Data, static_cast<std::size_t>(newCapacity));
            if (block == nullptr)
                throw Platform::EOutOfMemory();
            Data = static_cast<std::uint8_t*>(block);
        }
        Capacity = static_cast<std::int32_t>(newCapacity);
    }
    Size = static_cast<std::int32_t>(n);
}

void TMemory::SetData(const void* data, std::int64_t count)
{
    SetSize(count);
    // SetSize(0) leaves Data null, which memcpy must not be given even for no bytes.
    if (count > 0)
        std::memcpy(Data, data, static_cast<std::size_t>(count));
}

void TMemory::Append(const void* data, std::int64_t count)
{
    // Kept before SetSize overwrites Size: the new bytes start here.
    const std::int32_t oldSize = Size;
    SetSize(static_cast<std::int64_t>(oldSize) + count);
    if (count > 0)
        std::memcpy(Data + oldSize, data, static_cast<std::size_t>(count));
}

void TMemory::SaveToFile(const std::string& name) const
{
    Platform::TFile file = Platform::CreateOutputFile(name);
    if (!Platform::WriteAll(file, Data, static_cast<std::size_t>(Size)) || !file.Close())
        Platform::RaiseWriteError(name, Platform::LastError());
}
