#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../crafted_books.h"
#include "check/checker.h"
#include "platform/platform.h"
#include "support/tempdir.h"

namespace {

// A file the checks cannot read (a FIFO: never opened for a blocking read) is
// one problem of its own, and the others are still checked.
TEST(CheckFolder, AFileItCannotReadIsOneProblem)
{
    const TestSupport::TTempDir dir;
    for (const auto& [path, content] : CheckTest::GoodFiles()) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Platform::MakeFolder(dir / path.substr(0, slash));
        TestSupport::WriteFile(dir / path, content);
    }
    ASSERT_EQ(mkfifo((dir / "OEBPS/Text/pipe.xhtml").c_str(), 0600), 0);
    TestSupport::WriteFile(dir / "OEBPS/Text/broken.xhtml", "<p>");
    EXPECT_EQ(CheckTest::Reported(CheckFolder(dir.Path())),
              (std::vector<CheckTest::TExpected>{{"RSC-016", TProblemLevel::Error, "OEBPS/Text/broken.xhtml"},
                                                 {"PKG-008", TProblemLevel::Error, "OEBPS/Text/pipe.xhtml"},
                                                 {"OPF-003", TProblemLevel::Warning, "OEBPS/Text/broken.xhtml"},
                                                 {"OPF-003", TProblemLevel::Warning, "OEBPS/Text/pipe.xhtml"}}));
}

}  // namespace
