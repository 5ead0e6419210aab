// File images: whole content, empty files, more images than the table holds.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// Past three pages of memory, so that a mapping spans several.
constexpr std::size_t kThreePages = 3 * 4096 + 100;

// Reads a byte the way the archive reader does: the compiler may not skip it.
std::uint8_t ByteAt(const TFileImage& image, std::uint64_t offset)
{
    return *static_cast<const volatile std::uint8_t*>(image.Data() + offset);
}

TEST(FileImage, HoldsTheWholeFile)
{
    TTempDir dir;
    std::string content(kThreePages, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    WriteFile(dir / "book.epub", content);
    const TFile file = OpenForReading(dir / "book.epub");
    TFileImage image;
    ASSERT_TRUE(image.Load(file));
    ASSERT_EQ(image.Size(), content.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Data()), image.Size()), content);
    EXPECT_FALSE(image.Damaged());
}

TEST(FileImage, EmptyFileGivesSizeZero)
{
    TTempDir dir;
    WriteFile(dir / "empty", "");
    TFileImage image;
    EXPECT_TRUE(image.Load(OpenForReading(dir / "empty")));
    EXPECT_EQ(image.Size(), 0u);
    EXPECT_NE(image.Data(), nullptr);
    EXPECT_FALSE(image.Damaged());
}

TEST(FileImage, ImagesBeyondTheTableAreCopiesOfTheWholeFile)
{
    TTempDir dir;
    std::string content(kThreePages, 'c');
    content.back() = 'z';
    WriteFile(dir / "book.epub", content);
    const TFile file = OpenForReading(dir / "book.epub");
    std::vector<std::unique_ptr<TFileImage>> images;
    for (int i = 0; i <= TFileImage::kMostMapped; ++i) {
        images.push_back(std::make_unique<TFileImage>());
        ASSERT_TRUE(images.back()->Load(file)) << i;
    }
    for (const auto& image : images) {
        ASSERT_EQ(image->Size(), content.size());
        EXPECT_EQ(ByteAt(*image, 0), 'c');
        EXPECT_EQ(ByteAt(*image, kThreePages - 1), 'z');
    }
    // Released images give their places back.
    images.clear();
    TFileImage again;
    ASSERT_TRUE(again.Load(file));
    EXPECT_EQ(ByteAt(again, kThreePages - 1), 'z');
}

// Pages let go read the same afterwards, in a mapped image and in a copy,
// whatever range is named: part of a page, several, past the end, nothing.
TEST(FileImage, PagesLetGoReadTheSame)
{
    TTempDir dir;
    std::string content(kThreePages, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + 1);
    WriteFile(dir / "book.epub", content);
    const TFile file = OpenForReading(dir / "book.epub");
    // The last of these is read into memory: the table of mappings is full.
    std::vector<std::unique_ptr<TFileImage>> images;
    for (int i = 0; i <= TFileImage::kMostMapped; ++i) {
        images.push_back(std::make_unique<TFileImage>());
        ASSERT_TRUE(images.back()->Load(file)) << i;
    }
    const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
        {0, 1},           {100, 5000},          {4096, 4096}, {0, kThreePages},       {kThreePages - 1, 1000000},
        {kThreePages, 1}, {1u << 30, 1u << 30}, {10, 0},      {0, ~std::uint64_t{0}},
    };
    for (const auto& image : {images.front().get(), images.back().get()}) {
        for (const auto& [offset, length] : ranges) {
            image->ReleasePages(offset, length);
            std::string read(content.size(), '\0');
            for (std::size_t i = 0; i < read.size(); ++i)
                read[i] = static_cast<char>(ByteAt(*image, i));
            EXPECT_EQ(read, content) << offset << "+" << length;
        }
        EXPECT_FALSE(image->Damaged());
    }
}

}  // namespace
