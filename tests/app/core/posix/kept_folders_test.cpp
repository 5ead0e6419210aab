// Kept work folders that only Linux can make: a link in Documents named
// after the book, and a folder that others may enter.
#include <filesystem>

#include "../kept_edits_fixture.h"

TEST_F(KeptFoldersTest, ALinkOrAFolderOthersMayUseIsLeftAloneAndItsRecordDropped)
{
    const std::string documents = Platform::DocumentsFolder();
    std::filesystem::create_directory_symlink(workFolder, documents + "book.epub(7)");
    ASSERT_TRUE(Platform::MakeFolder(documents + "book.epub(8)"));
    std::filesystem::permissions(documents + "book.epub(8)",
                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    ExpectDroppedAndLeftAlone({documents + "book.epub(7)/", documents + "book.epub(8)/"});
    EXPECT_TRUE(Platform::StatEntry(workFolder + "ch1.xhtml").found);
}
