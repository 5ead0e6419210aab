// What is mounted inside the work folder is not the book's: wiping the
// folder at close neither enters a file system mounted there nor zeroes or
// deletes a file mounted over one of its names, even one bound from the same
// file system. The mounts are made by a child process, as root, in a mount
// namespace of its own, so that the host never sees them.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "child_process.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/files.h"

namespace {

using Tree = std::map<std::string, std::string>;

// The tree as one text: a line "path=content" per entry.
std::string Listed(const Tree& tree)
{
    std::string text;
    for (const auto& [path, content] : tree)
        text += path + "=" + content + "\n";
    return text;
}

// The step that failed, with the system's reason.
std::string Failed(const std::string& step)
{
    return "cannot " + step + ": " + std::strerror(errno);
}

// In a child: a mount namespace of its own, whose mounts the host never
// sees. Empty when made; else "skip: " and why mounting is not allowed here.
std::string OwnMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0)
        return "skip: " + Failed("make a mount namespace");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "skip: " + Failed("keep the mounts from the host");
    return "";
}

// Mounts a small tmpfs on the folder; empty when mounted, else "skip: " and why.
std::string MountTmpfs(const std::string& folder)
{
    return mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0 ? "" : "skip: " + Failed("mount a tmpfs");
}

TEST(MountsInTheWorkFolder, StayWhenTheFolderIsWiped)
{
    TestSupport::TTempDir root;
    const std::string work = root / "work/", outside = root / "outside/";
    for (const std::string& folder : {work + "OEBPS/mnt/", work + "bound/", outside + "folder/"})
        ForceFolders(folder);
    TestSupport::WriteFile(work + "OEBPS/ch1.xhtml", "the book's chapter");
    TestSupport::WriteFile(work + "covered.css", "under the bound file");
    TestSupport::WriteFile(work + "foreign.css", "under the tmpfs file");
    TestSupport::WriteFile(outside + "file.css", "bound file");
    TestSupport::WriteFile(outside + "folder/inner.xhtml", "bound folder");

    // In the child: the mounts, then the close's wipe; reports what is left,
    // or "skip: " and why mounting is not allowed here.
    const Hardening::TChildResult child = Hardening::RunInChild([&]() -> std::string {
        if (const std::string failure = OwnMountNamespace(); !failure.empty())
            return failure;
        if (const std::string failure = MountTmpfs(work + "OEBPS/mnt"); !failure.empty())
            return failure;
        TestSupport::WriteFile(work + "OEBPS/mnt/kept.xhtml", "on the tmpfs");
        TestSupport::WriteFile(work + "OEBPS/mnt/other.css", "a tmpfs file");
        const std::pair<std::string, std::string> binds[] = {
            {outside + "file.css", work + "covered.css"},         // same file system
            {outside + "folder", work + "bound"},                 // same file system
            {work + "OEBPS/mnt/other.css", work + "foreign.css"}  // another one
        };
        for (const auto& [from, to] : binds)
            if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return Failed("bind " + from);
        WipeFile(work + "covered.css", Platform::TReadOnlyFiles::Wipe);
        WipeFolder(work);
        return Listed(TestSupport::ReadTree(work));
    });
    ASSERT_TRUE(child.Finished()) << child.How();
    if (child.report.compare(0, 6, "skip: ") == 0)
        GTEST_SKIP() << child.report.substr(6);

    // Seen inside the namespace: only the book's own file is gone.
    EXPECT_EQ(child.report, Listed({{"OEBPS/", ""},
                                    {"OEBPS/mnt/", ""},
                                    {"OEBPS/mnt/kept.xhtml", "on the tmpfs"},
                                    {"OEBPS/mnt/other.css", "a tmpfs file"},
                                    {"bound/", ""},
                                    {"bound/inner.xhtml", "bound folder"},
                                    {"covered.css", "bound file"},
                                    {"foreign.css", "a tmpfs file"}}));
    // Seen from the host: the names mounted over were left, and so was
    // everything that was bound in.
    EXPECT_EQ(TestSupport::ReadTree(work), (Tree{{"OEBPS/", ""},
                                                 {"OEBPS/mnt/", ""},
                                                 {"bound/", ""},
                                                 {"covered.css", "under the bound file"},
                                                 {"foreign.css", "under the tmpfs file"}}));
    EXPECT_EQ(TestSupport::ReadTree(outside),
              (Tree{{"file.css", "bound file"}, {"folder/", ""}, {"folder/inner.xhtml", "bound folder"}}));
}

// An overlay of two file systems (as a live system's home can be) gives its
// files the device of their layer, not the folder's: they are the book's
// own all the same, and the wipe takes them.
TEST(MountsInTheWorkFolder, AWorkFolderOnAnOverlayOfTwoFileSystemsIsWipedWhole)
{
    TestSupport::TTempDir root;
    const std::string merged = root / "merged/", work = merged + "work/";
    for (const char* folder : {"lower", "upper", "merged"})
        ForceFolders(root / folder + "/");
    const Hardening::TChildResult child = Hardening::RunInChild([&]() -> std::string {
        if (const std::string failure = OwnMountNamespace(); !failure.empty())
            return failure;
        for (const char* layer : {"lower", "upper"})
            if (const std::string failure = MountTmpfs(root / layer); !failure.empty())
                return failure;
        ForceFolders(root / "lower/layer/");
        ForceFolders(root / "upper/layer/");
        ForceFolders(root / "upper/scratch/");
        const std::string options = "lowerdir=" + root / "lower/layer,upperdir=" + root / "upper/layer,workdir=" +
                                    root / "upper/scratch,xino=off";
        if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0)
            return "skip: " + Failed("mount an overlay");
        ForceFolders(work + "OEBPS/Text/");
        TestSupport::WriteFile(work + "OEBPS/content.opf", "<package/>");
        TestSupport::WriteFile(work + "OEBPS/Text/ch1.xhtml", "<p>one</p>");
        WipeFolder(work);
        return Listed(TestSupport::ReadTree(merged));
    });
    ASSERT_TRUE(child.Finished()) << child.How();
    if (child.report.compare(0, 6, "skip: ") == 0)
        GTEST_SKIP() << child.report.substr(6);
    EXPECT_EQ(child.report, "");
}

}  // namespace
