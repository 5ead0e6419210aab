// A private desktop for one test: its home, settings, documents and temp
// folders and PATH all point into a fresh temp folder; books and editors
// made in code. On Linux HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_DATA_DIRS, XDG_DOCUMENTS_DIR, TMPDIR and PATH (bin/ alone); on Windows
// HOME, USERPROFILE, the platform layer's QUORL_EPUB_CONFIG and
// QUORL_EPUB_DOCUMENTS, TMP and TEMP, and PATH (bin/ first). Each comes back
// as it was when the test ends, so the next test's folders are made where
// they were.
#pragma once

#include "support/environment.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A file of a book made in code: its name in the archive and its content.
using TBookFiles = std::vector<std::pair<std::string, std::string>>;

// The container of the small books: it names their package document.
inline const char SmallContainer[] =
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
// Their package document: its manifest lists the chapter.
inline const char SmallPackage[] =
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><manifest>"
    "<item id=\"c1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest></package>";

// A small book that the checks find nothing wrong with but unlisted files:
// container, package document and one chapter.
inline const TBookFiles SmallBook = {
    {"META-INF/container.xml", SmallContainer},
    {"OEBPS/chapter1.xhtml", "<html>one</html>"},
    {"OEBPS/content.opf", SmallPackage},
};

// SmallBook and a stylesheet.
inline const TBookFiles SmallStyledBook = {
    {"META-INF/container.xml", SmallContainer},
    {"OEBPS/chapter1.xhtml", "<html>one</html>"},
    {"OEBPS/content.opf", SmallPackage},
    {"OEBPS/style.css", "p {}"},
};

class TPrivateDesktopTest : public ::testing::Test {
protected:
    TTempDir Root;  // first made, last removed

    void SetUp() override;

    // How many tests of this kind this process has set up, this one
    // included: a test that needs a fresh process (GIO's desktop folders are
    // read once) skips when run after others, as when the executable runs
    // them all.
    static int TestsInProcess() { return TestCount; }

    // The private folders of the test: home/, config/, data/, docs/, tmp/,
    // bin/, books/, and state/ (the windows' records; made by the program).
    std::string Home() const { return Root / "home/"; }
    std::string Config() const { return Root / "config/"; }
    std::string Data() const { return Root / "data/"; }
    std::string Docs() const { return Root / "docs/"; }
    std::string Tmp() const { return Root / "tmp/"; }
    std::string Bin() const { return Root / "bin/"; }
    std::string Books() const { return Root / "books/"; }
    std::string State() const { return Root / "state/"; }

    // A book at Books() + name with a proper "mimetype" first and the files.
    std::string MakeBook(const std::string& name, const TBookFiles& files);
    // A program at `path` that appends, per start, one line with its
    // argument count and one line per argument to `log`: a shell script on
    // Linux; on Windows a copy of the tests' own quorl_test_recorder.exe
    // (whatever the name's extension) and "<path>.log-path" beside it.
    static void MakeRecordingEditor(const std::string& path, const std::string& log);
    // Writes the settings file with `[General]` and `EditorFilename=value`,
    // in the platform's settings folder.
    static void WriteEditorSetting(const std::string& value);

    // Desktop applications and MIME types, Linux only (support/posix/).
    // The log of the program `name` that MakeApplication makes.
    std::string Log(const std::string& name) const { return Root / (name + ".log"); }
    // An application "<name>.desktop" in the desktop's data folder, with this
    // Exec line and further lines; its program <name> on PATH records each
    // start in Log(name).
    void MakeApplication(const std::string& name, const std::string& exec, const std::string& more = "");
    // The desktop's mimeapps.list: default applications and associations.
    void WriteMimeApps(const std::string& text);
    // The system's MIME database for the desktop: types get their parents
    // (a book is a kind of ZIP archive), files their types by name.
    void UseMimeDatabase();

    // Sets the variables to these values until the test ends; once a test.
    void UsePrivateEnvironment(const std::map<std::string, std::string>& values);

private:
    // Makes the private folders and counts the test.
    void MakeFolders();

    std::map<std::string, std::string> PrivateValues;  // the names outlive Environment
    std::vector<std::unique_ptr<TEnvironment>> Environment;

    static inline int TestCount = 0;
};

// What a recording program (MakeRecordingEditor) logged: per start, its
// arguments; the starts sorted, as detached programs log in any order.
std::vector<std::vector<std::string>> RecordedStarts(const std::string& log);
// RecordedStarts once `count` starts are logged, or after 20 s without them
// (the programs run detached).
std::vector<std::vector<std::string>> WaitForStarts(const std::string& log, std::size_t count);

// True when a window's record lies in the state folder: the window that
// wrote it has finished its open (the record is its last step).
bool WindowRecordWritten();

}  // namespace TestSupport
