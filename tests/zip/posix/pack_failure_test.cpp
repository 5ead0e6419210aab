// ZipFolder when a file of the work folder is no file that can be packed:
// a FIFO, a dangling link. The old book stays and the reason names it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "../pack_fixture.h"

using namespace TestSupport;

namespace {

const char kOldBook[] = "the old book, which must survive";

}  // namespace

TEST_F(PackTest, AFileThatCannotBePackedFailsTheSaveAndIsNamed)
{
    struct Case {
        const char* what;
        std::string file;  // relative to the work folder
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", "OEBPS/fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a dangling link", "OEBPS/link.css",
         [](const std::string& p) { ASSERT_EQ(symlink("nowhere.css", p.c_str()), 0); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}});
        c.make(work / c.file);
        WriteFile(book(), kOldBook);
        std::string reason;
        EXPECT_FALSE(ZipFolder(work.Path(), book(), &reason, nullptr, WithMimeType(kMime)));
        EXPECT_EQ(reason, work / c.file + ": " + c.reason);
        EXPECT_EQ(ReadFile(book()), kOldBook);
        EXPECT_EQ(TreeNames(out.Path()), std::vector<std::string>{"book.epub"});
        unlink((work / c.file).c_str());
    }
}
