/*
 * Reads and changes this process's environment, which the programs it starts inherit. The scoped
 * types are built on TEnvironment, which saves the old value before it sets the new one; TTimeZone
 * also calls tzset after each change, so that the C library takes up the zone.
 */
#include "support/environment.h"

#include <cstdlib>
#include <ctime>

namespace TestSupport {

std::optional<std::string> EnvironmentValue(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

void SetEnvironmentValue(const char* name, const char* value)
{
    value ? setenv(name, value, 1) : unsetenv(name);
}

void UseHome(const std::string& home)
{
    SetEnvironmentValue("HOME", home.c_str());
    SetEnvironmentValue("XDG_CONFIG_HOME", nullptr);
    SetEnvironmentValue("XDG_STATE_HOME", nullptr);
}

TTempFolderOverride::TTempFolderOverride(const std::string& folder)
{
    Variables.push_back(std::make_unique<TEnvironment>("TMPDIR", folder.c_str()));
}

TTimeZone::TTimeZone(const char* zone) : Zone(std::make_unique<TEnvironment>("TZ", zone))
{
    tzset();
}

TTimeZone::~TTimeZone()
{
    // Restored here because the member's own destructor would run only after tzset.
    Zone.reset();
    tzset();
}

std::string TTimeZone::WhyNot()
{
    return "";
}

}  // namespace TestSupport
