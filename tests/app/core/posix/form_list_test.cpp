// The change check with what only Linux has in a work folder: FIFOs and links.
#include "../form_changes.h"

#include "support/tempdir.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace FormTest;

INSTANTIATE_TEST_SUITE_P(LinuxChanges, TChangeTest,
                         ::testing::Values(
                             // The tick looks at each name without opening it: a FIFO cannot block
                             // it, and a link to a folder is one name, never followed.
                             TChange{"added FIFO",
                                     [](const std::string& work) {
                                         ASSERT_EQ(mkfifo((work + "OEBPS/pipe").c_str(), 0600), 0);
                                     },
                                     true, true, "OEBPS/pipe"},
                             TChange{"added link to a folder outside",
                                     [](const std::string& work) {
                                         const std::string outside = work + "../outside/";
                                         std::filesystem::create_directories(outside + "inner");
                                         TestSupport::WriteFile(outside + "inner/private.xhtml", "<private/>");
                                         ASSERT_EQ(symlink(outside.c_str(), (work + "OEBPS/linked").c_str()), 0);
                                     },
                                     true, true, "OEBPS/linked"}),
                         ChangeName);
