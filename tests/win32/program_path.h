// Where the tests find quorl_epub.exe of their build.
#pragma once

#include <windows.h>

#include <string>

// quorl_epub.exe in the build folder, above the tests' own folder.
inline std::wstring WindowProgramPath()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path.resize(path.find_last_of(L'\\'));  // the tests' folder
    path.resize(path.find_last_of(L'\\'));  // the build folder
    return path + L"\\quorl_epub.exe";
}
