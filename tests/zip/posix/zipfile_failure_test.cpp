// Sources that only Linux has and TZipFile cannot read: a dangling link, a FIFO.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "../zipfile_failure.h"

TEST(ZipFileFailure, ALinkOrFifoSourceFailsItsEntryOnly)
{
    const TUnreadableSource cases[] = {
        {"dangling", [](const std::string& p) { ASSERT_EQ(symlink("nowhere", p.c_str()), 0); },
         "No such file or directory"},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const TUnreadableSource& c : cases)
        ExpectOnlyItsEntryFails(c);
}
