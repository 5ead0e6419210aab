// A Documents folder the user may not write: the work folder cannot be
// made, and the open says so with the system's reason, rather than failing
// later on the first file of the book.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "zip/files.h"

TEST(UnwritableDocuments, TheWorkFolderThatCannotBeMadeIsNamedWithTheReason)
{
    std::string whyNot;
    const std::string reachable = TestSupport::PlaceOthersCanReach(whyNot);
    if (reachable.empty())
        GTEST_SKIP() << whyNot;
    const TestSupport::TTempDir home(reachable);
    const std::string documents = home / "Documents/";
    ASSERT_EQ(mkdir(documents.c_str(), 0555), 0);
    for (const std::string& folder : {home.Path(), documents})
        ASSERT_EQ(lchown(folder.c_str(), 65534, 65534), 0) << folder;
    const TestSupport::TEnvironment homeVariable("HOME", home.Path().c_str());
    const TestSupport::TEnvironment configVariable("XDG_CONFIG_HOME", nullptr);

    Hardening::TChildOptions options;
    options.asNobody = true;
    const Hardening::TChildResult child = Hardening::RunInChild(
        [] {
            UniqueWorkFolder("book.epub");
            return std::string("made");
        },
        options);
    ASSERT_TRUE(child.Finished()) << child.How();
    EXPECT_EQ(child.report, "raised: Cannot create folder \"" + documents + "book.epub\": Permission denied");
}
