// UnzipToFolder on several workers when files cannot be made: the error of
// the first such entry in the directory's order is raised, whichever worker
// met its own first.
#include <gtest/gtest.h>

#include "../unzip_fixture.h"

TEST_F(Unzip, TheFirstFileThatCannotBeMadeIsRaisedAtAnyJobCount)
{
    // A name longer than the file system takes, twice, after large entries.
    const std::string tooLong(300, 'x');
    TZipBuilder zip;
    for (int i = 0; i < 6; ++i)
        zip.Deflated("big" + std::to_string(i) + ".bin", Incompressible(400000 + i));
    zip.Deflated("a/" + tooLong + "1", "one");
    zip.Deflated("ok.txt", "fine");
    zip.Deflated("b/" + tooLong + "2", "two");
    const std::string book = zip.Build();
    for (const unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        TestSupport::RemoveTree(Out());
        try {
            Run(book, {jobs, nullptr});
            ADD_FAILURE() << "no error raised";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + Out() + "a/" + tooLong + "1");
        }
        EXPECT_EQ(Result().count("big5.bin"), 1u);
    }
}
