#include "support/tempdir.h"

#include "platform/platform.h"
#include "support/win32/wide.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace TestSupport {

TTempDir::TTempDir() : TTempDir(Platform::TempFolder()) {}

// A name of six random letters and digits, as mkdtemp gives, tried until
// one is free.
TTempDir::TTempDir(const std::string& root)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    const std::string base = root + (root.back() == '/' ? "" : "/") + "quorl_test_";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base;
        for (int i = 0; i < 6; ++i)
            name += kLetters[pick(random)];
        if (Platform::MakeFolder(name)) {
            FolderPath = name + "/";
            return;
        }
        if (!Platform::IsNameTaken(Platform::LastError()))
            break;
    }
    throw std::runtime_error("cannot make a folder under " + root + ": " + Platform::ErrorText(Platform::LastError()));
}

// Windows refuses to delete a read-only file: a test may have made one, so
// each file loses that attribute first. Links and junctions are removed as
// themselves, never entered.
void RemoveTree(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path top = fs::u8path(path);
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(top, error))) {
        for (fs::recursive_directory_iterator it(top, error), end; !error && it != end; it.increment(error))
            SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(top, error);
}

}  // namespace TestSupport
