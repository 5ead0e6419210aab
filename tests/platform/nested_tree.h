// A small work folder of several levels, for the wipe tests of both systems.
#pragma once

#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

// Makes `root` (ending with "/") with nested, empty and hidden folders and
// files of several sizes, the empty one included.
inline void MakeNestedTree(const std::string& root)
{
    for (const char* folder : {"", "a", "a/b", "a/b/c", "empty", ".hidden"})
        ASSERT_TRUE(Platform::MakeFolder(root + folder));
    TestSupport::WriteFile(root + "a/b/c/deep.xhtml", std::string(70000, 'd'));
    TestSupport::WriteFile(root + ".hidden/.file", "h");
    TestSupport::WriteFile(root + "mimetype", "application/epub+zip");
    TestSupport::WriteFile(root + "empty.css", "");
}
