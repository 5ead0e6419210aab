// File images on Linux: files that shrink while mapped, the size limit, bus
// errors that are not ours.
#include "platform/posix/internal.h"
#include "support/sanitizers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
const std::size_t kThreePages = 3 * kPage + 100;

// Reads a byte the way the archive reader does: the compiler may not skip it.
std::uint8_t ByteAt(const TFileImage& image, std::uint64_t offset)
{
    return *static_cast<const volatile std::uint8_t*>(image.Data() + offset);
}

TEST(FileImage, FilesOf4GiBAreRefused)
{
    TTempDir dir;
    const TFile file = CreateExclusive(dir / "huge");
    ASSERT_EQ(ftruncate(Platform::Posix::Fd(file), off_t(1) << 32), 0);  // sparse: no disk space taken
    TFileImage image;
    EXPECT_FALSE(image.Load(file));
    EXPECT_EQ(image.Size(), 0u);
}

TEST(FileImage, AFileThatShrinksReadsAsZerosAndMarksTheImage)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", std::string(kThreePages, 'a'));
    const TFile file = OpenForReading(dir / "book.epub");
    TFileImage image;
    ASSERT_TRUE(image.Load(file));
    TFileImage other;
    ASSERT_TRUE(other.Load(file));

    ASSERT_EQ(truncate((dir / "book.epub").c_str(), 100), 0);
    EXPECT_EQ(ByteAt(image, 50), 'a');
    EXPECT_FALSE(image.Damaged());
    EXPECT_EQ(ByteAt(image, 2 * kPage + 5), 0);
    EXPECT_EQ(ByteAt(image, kThreePages - 1), 0);
    EXPECT_TRUE(image.Damaged());
    EXPECT_FALSE(other.Damaged());

    // Loading again starts a clean image, of the file as it is now.
    WriteFile(dir / "book.epub", std::string(kThreePages, 'b'));
    ASSERT_TRUE(image.Load(file));
    EXPECT_EQ(ByteAt(image, kThreePages - 1), 'b');
    EXPECT_FALSE(image.Damaged());
}

TEST(FileImage, BeyondTheTableImagesAreCopies)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", std::string(kThreePages, 'c'));
    const TFile file = OpenForReading(dir / "book.epub");
    std::vector<std::unique_ptr<TFileImage>> images;
    for (int i = 0; i <= TFileImage::kMostMapped; ++i) {
        images.push_back(std::make_unique<TFileImage>());
        ASSERT_TRUE(images.back()->Load(file));
    }
    ASSERT_EQ(truncate((dir / "book.epub").c_str(), 0), 0);
    const TFileImage& copy = *images.back();
    EXPECT_EQ(ByteAt(copy, kThreePages - 1), 'c');
    EXPECT_FALSE(copy.Damaged());
    EXPECT_EQ(ByteAt(*images.front(), kThreePages - 1), 0);
    EXPECT_TRUE(images.front()->Damaged());
}

// The handler that was there before the first image takes other bus errors:
// the default action, or a sanitizer that reports and exits.
#ifdef QUORL_UNDER_ASAN
#define EXPECT_BUS_ERROR(statement) EXPECT_DEATH(statement, "AddressSanitizer: BUS")
#else
#define EXPECT_BUS_ERROR(statement) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGBUS), "")
#endif

TEST(FileImage, OtherBusErrorsStillEndTheProcess)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", std::string(kThreePages, 'a'));
    WriteFile(dir / "other", std::string(kThreePages, 'a'));
    TFileImage image;  // installs the handler
    ASSERT_TRUE(image.Load(OpenForReading(dir / "book.epub")));
    EXPECT_BUS_ERROR({
        const TFile file = OpenForReading(dir / "other");
        void* raw = mmap(nullptr, kThreePages, PROT_READ, MAP_PRIVATE, Platform::Posix::Fd(file), 0);
        if (raw == MAP_FAILED || truncate((dir / "other").c_str(), 0) != 0)
            _exit(3);
        (void)*static_cast<const volatile char*>(raw);
        _exit(0);
    });
    EXPECT_BUS_ERROR(raise(SIGBUS));
}

}  // namespace
