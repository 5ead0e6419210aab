// quorl_epub.exe as a program: --help and --version in a box, and the exit
// status.
#include "program_path.h"
#include "window_fixture.h"

#include "platform/platform.h"
#include "platform/shared/utf16.h"
#include "support/tempdir.h"

#include <windows.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

using namespace Win32WindowTest;

namespace {

constexpr DWORD PollMs = 20;
constexpr int PollSteps = 1000;  // 20 s

struct TProgramRun {
    DWORD status = 0;
    std::vector<TShownBox> boxes;  // every box it showed, answered with OK
};

struct TBoxSearch {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK FindProgramBox(HWND window, LPARAM search)
{
    auto& wanted = *reinterpret_cast<TBoxSearch*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    if (process == wanted.process && IsWindowVisible(window) && GetClassNameW(window, className, 16) &&
        std::wcscmp(className, L"#32770") == 0)
        wanted.found.push_back(window);
    return TRUE;
}

// Starts quorl_epub.exe with `argument`; false (the test failed) when it cannot.
bool StartProgram(const std::string& argument, PROCESS_INFORMATION& process)
{
    std::wstring commandLine = L"\"" + WindowProgramPath() + L"\" \"" + Platform::Wide(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return true;
    ADD_FAILURE() << "cannot start quorl_epub.exe: " << GetLastError();
    return false;
}

// Runs quorl_epub.exe with `argument`, answers each box it shows with OK
// and gives what it showed and its exit status.
TProgramRun RunProgram(const std::string& argument)
{
    PROCESS_INFORMATION process{};
    TProgramRun run;
    if (!StartProgram(argument, process))
        return run;
    std::set<HWND> answered;
    for (int step = 0; step < PollSteps && WaitForSingleObject(process.hProcess, PollMs) == WAIT_TIMEOUT; ++step) {
        TBoxSearch search{process.dwProcessId, {}};
        EnumWindows(FindProgramBox, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.found) {
            if (!answered.insert(box).second)
                continue;
            run.boxes.push_back(DescribeBox(box));
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        }
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "quorl_epub.exe did not end";
        TerminateProcess(process.hProcess, 99);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

}  // namespace

// --help and --version answer in a box titled "Information" and end with 0,
// without the window; a book that cannot be opened is refused and ends with 1.
TEST_F(TWin32WindowTest, TheProgramAnswersItsOptionsInABoxAndEndsWithItsStatus)
{
    struct TCase {
        std::string argument;
        DWORD status;
        std::string title;
        std::string textStart;
    };
    const TCase cases[] = {
        {"--help", 0, "Information", "Usage: quorl_epub [BOOK]"},
        {"--version", 0, "Information", "quorl_epub 1."},
        // Typed as Windows writes paths, and named so in the message.
        {Platform::PathForOutside(Books() + "missing.epub"), 1, "Error",
         "Cannot open file \"" + Platform::PathForOutside(Books() + "missing.epub") + "\": "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.argument);
        const TProgramRun run = RunProgram(c.argument);
        EXPECT_EQ(run.status, c.status);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].title, c.title);
        EXPECT_EQ(run.boxes[0].text.rfind(c.textStart, 0), 0u) << run.boxes[0].text;
    }
}

// The program ended from outside after an edit (TerminateProcess, as the
// task manager ends it): the next open of the book asks about the edit, Yes
// continues with it, and the save puts it into the book.
TEST_F(TWin32WindowTest, AnEditLeftByAProgramEndedFromOutsideIsOfferedBackAndSaved)
{
    const std::string book = MakeBook("book.epub", SmallStyledBook);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartProgram(book, process));
    for (int step = 0; step < PollSteps && !TestSupport::WindowRecordWritten(); ++step)
        ASSERT_EQ(WaitForSingleObject(process.hProcess, PollMs), WAIT_TIMEOUT) << "quorl_epub.exe ended";
    const std::string work = Docs() + "book.epub/";
    TestSupport::WriteFile(work + "OEBPS/new.css", "a {}");
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    Answers->Press(IDYES);
    OpenWindow({book});
    EXPECT_TRUE(Answers->AllUsed());
    ASSERT_EQ(Answers->Boxes.size(), 1u);
    EXPECT_EQ(Answers->Boxes[0].title, "Confirm");
    EXPECT_EQ(Answers->Boxes[0].text.rfind("Edits to " + Platform::QuotedPath(book) + " made on ", 0), 0u)
        << Answers->Boxes[0].text;
    EXPECT_EQ(Answers->Boxes[0].buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(Answers->Boxes[0].defaultButton, IDYES);
    EXPECT_EQ(Form->Form().GetWorkFolder(), work);
    SendMessageW(Control(TControl::SaveBtn), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([this] { return !Form->IsOpen(); }));
    EXPECT_FALSE(Platform::StatEntry(work).found);
    EXPECT_NE(TestSupport::ReadFile(book).find("OEBPS/new.css"), std::string::npos);
}
