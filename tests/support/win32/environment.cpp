#include "support/environment.h"

#include "support/win32/wide.h"

#include <windows.h>

#include <cstdlib>

namespace TestSupport {

std::optional<std::string> EnvironmentValue(const char* name)
{
    if (const wchar_t* value = _wgetenv(Wide(name).c_str()))
        return Utf8(value);
    return std::nullopt;
}

// The C runtime keeps its own copy of the environment, which getenv reads
// and _wputenv_s changes; programs started with CreateProcessW get the
// system's, which SetEnvironmentVariableW changes.
void SetEnvironmentValue(const char* name, const char* value)
{
    const std::wstring wideName = Wide(name);
    const std::wstring wideValue = value ? Wide(value) : std::wstring();
    _wputenv_s(wideName.c_str(), wideValue.c_str());  // an empty value removes it
    SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
}

void UseHome(const std::string& home)
{
    SetEnvironmentValue("QUORL_EPUB_DOCUMENTS", (home + "Documents/").c_str());
    SetEnvironmentValue("QUORL_EPUB_CONFIG", (home + ".config/").c_str());
    SetEnvironmentValue("QUORL_EPUB_STATE", (home + ".local/state/").c_str());
}

TTempFolderOverride::TTempFolderOverride(const std::string& folder)
{
    for (const char* name : {"TMP", "TEMP"})
        Variables.push_back(std::make_unique<TEnvironment>(name, folder.c_str()));
}

// Windows takes local time from the system's zone: TZ is set for the
// programs that read it, and nothing else changes.
TTimeZone::TTimeZone(const char* zone) : Zone(std::make_unique<TEnvironment>("TZ", zone)) {}

TTimeZone::~TTimeZone() = default;

std::string TTimeZone::WhyNot()
{
    return "Windows takes local time from the system's time zone, which a test cannot set for itself (TZ is not read)";
}

}  // namespace TestSupport
