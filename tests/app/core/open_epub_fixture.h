// The frame of OpenEpub's tests: a window that records what it is asked, and
// a documents folder of the test's own.
#pragma once

#include "app/core/open_epub.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "zip/files.h"

using TestSupport::TZipBuilder;
using TestSupport::TZipEntry;
using Calls = std::vector<std::string>;

// Records every window operation in order. Its close request does what the
// window's close handling does with the book: wipes the work folder.
class TFakeWindow : public TOpenWindow {
public:
    explicit TFakeWindow(TOpenState& state) : State(state) {}

    bool ChooseEpub(std::string& path) override
    {
        calls.push_back("choose");
        path = chosen;
        return !chosen.empty();
    }
    void ShowError(const std::string& text) override { calls.push_back("error: " + text); }
    std::string Caption() const override { return caption; }
    void SetCaption(const std::string& text) override
    {
        caption = text;
        calls.push_back("caption: " + text);
    }
    void CloseWindow() override
    {
        calls.push_back("close, book \"" + State.EpubFileName + "\"");
        WipeWorkFolder(State.HeldWorkFolder);
    }
    void BookOpened() override { calls.push_back(State.FileList ? "opened with a list" : "opened without a list"); }

    std::string chosen;  // empty: the user cancels
    std::string caption = "Quorl EPUB";
    Calls calls;

private:
    TOpenState& State;
};

// A small book whose "mimetype" entry holds `mimetype`.
inline std::string Book(const std::string& mimetype)
{
    TZipBuilder zip;
    zip.Stored("mimetype", mimetype);
    zip.Deflated("META-INF/container.xml", "<container/>");
    zip.Deflated("OEBPS/content.opf", "<package/>");
    zip.Deflated("OEBPS/Text/ch1.xhtml", "<html/>");
    zip.Stored("OEBPS/Images/", "");
    zip.Deflated("LICENSE", "free");
    return zip.Build();
}

class Open : public ::testing::Test {
protected:
    // Documents is a folder of this test: $HOME/Documents.
    void SetUp() override { TestSupport::UseHome(home.Path()); }

    // Writes a book under the test's folder and returns its path.
    std::string Place(const std::string& name, const std::string& bytes)
    {
        const std::string path = books / name;
        TestSupport::WriteFile(path, bytes);
        return path;
    }
    void Run(const std::vector<std::string>& arguments) { OpenEpub(state, window, arguments); }
    std::map<std::string, std::string> Documents() const { return TestSupport::ReadTree(documents); }

    TestSupport::TTempDir home;
    TestSupport::TTempDir books;
    const std::string documents = home / "Documents/";
    TOpenState state;
    TFakeWindow window{state};
};
