/*
 * Runs a child process with its output captured through two pipes. RunProgram quotes the arguments
 * into one command line, starts the child, closes its own copies of the writing ends, drains both
 * pipes at once and only then waits for the exit code.
 */
#include "support/process.h"

#include "support/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace TestSupport {

namespace {

std::wstring CommandLine(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& argument : argv)
        line += (line.empty() ? L"" : L" ") + Platform::Win32::QuotedArgument(Wide(argument));
    return line;
}

// Everything the pipe gives until the other end is closed, with each CRLF
// turned to LF.
void Drain(HANDLE pipe, std::string& sink)
{
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
        sink.append(buffer, count);
    // Done on the whole text, since a CRLF may be split between two reads. "a\r\nb\rc" becomes
    // "a\nb\rc": a lone CR stays.
    std::string text;
    text.reserve(sink.size());
    for (std::size_t i = 0; i < sink.size(); ++i)
        if (!(sink[i] == '\r' && i + 1 < sink.size() && sink[i + 1] == '\n'))
            text += sink[i];
    sink.swap(text);
}

struct TPipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe whose writing end the child inherits.
bool MakePipe(TPipe& pipe)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // CreatePipe makes both ends inheritable; the reading end is taken back, as it belongs to this
    // process alone.
    return CreatePipe(&pipe.read, &pipe.write, &inherit, 0) && SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

TRun RunProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    TRun run;
    TPipe out, err;
    if (!MakePipe(out) || !MakePipe(err)) {
        ADD_FAILURE() << "CreatePipe: " << GetLastError();
        return run;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The handle must be inheritable for the child to use it as its stdin, where it reads end of
    // file at once.
    HANDLE input =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    // Not const, because CreateProcessW may modify the command line buffer.
    std::wstring commandLine = CommandLine(argv);
    const std::wstring wideFolder = WidePath(folder);
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        folder.empty() ? nullptr : wideFolder.c_str(), &startup, &process);
    // Saved before the CloseHandle calls can replace it.
    const DWORD startError = GetLastError();
    CloseHandle(input);
    // While this process kept a writing end open, Drain would never see the end of the pipe.
    CloseHandle(out.write);
    CloseHandle(err.write);
    EXPECT_TRUE(started) << argv[0] << ": CreateProcessW error " << startError;

    // Both pipes are read at the same time: a child that filled one while only the other was read
    // would block for good. If the start failed, both end at once and status stays -1.
    std::thread errReader(Drain, err.read, std::ref(run.err));
    Drain(out.read, run.out);
    errReader.join();
    CloseHandle(out.read);
    CloseHandle(err.read);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        if (GetExitCodeProcess(process.hProcess, &status))
            run.status = static_cast<int>(status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return run;
}

}  // namespace TestSupport
