// Environment variables set for one scope.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// The variable's value as UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
// Sets the variable to `value` (UTF-8), or removes it for nullptr, for this
// process and the programs it starts. On Windows both the C runtime's copy
// (getenv) and the system's (GetEnvironmentVariableW) change, so they agree.
void SetEnvironmentValue(const char* name, const char* value);

// Sets (or, for nullptr, removes) an environment variable for one scope,
// restoring it after.
class TEnvironment {
public:
    TEnvironment(const char* name, const char* value) : Name(name), Old(EnvironmentValue(name))
    {
        SetEnvironmentValue(name, value);
    }
    ~TEnvironment() { SetEnvironmentValue(Name, Old ? Old->c_str() : nullptr); }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};

// Makes `home` + "Documents/" the user's documents folder, `home` +
// ".config/" the folder that holds the settings folder and `home` +
// ".local/state/" the one that holds the state folder: on Linux HOME (with
// XDG_CONFIG_HOME and XDG_STATE_HOME removed), on Windows the platform
// layer's overrides QUORL_EPUB_DOCUMENTS, QUORL_EPUB_CONFIG and
// QUORL_EPUB_STATE. For the rest of the process.
void UseHome(const std::string& home);
// Makes `folder` the system's temp folder while it lives: TMPDIR on Linux,
// TMP and TEMP on Windows; the folder in force before comes back after.
class TTempFolderOverride {
public:
    explicit TTempFolderOverride(const std::string& folder);
    TTempFolderOverride(const TTempFolderOverride&) = delete;
    TTempFolderOverride& operator=(const TTempFolderOverride&) = delete;

private:
    std::vector<std::unique_ptr<TEnvironment>> Variables;
};

// Sets the time zone (TZ) for one scope, so that local times are known;
// the zone in force before comes back after. Only where TZ drives local
// time: a test that needs a zone first skips when WhyNot() is not empty.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone);
    ~TTimeZone();
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

    // Why this system's local time cannot be set for one scope (Windows
    // takes it from the system's zone, never from TZ); empty where it can.
    static std::string WhyNot();

private:
    std::unique_ptr<TEnvironment> Zone;
};

// Central European time as a POSIX rule, which needs no zone database: one
// hour ahead of UTC in winter, two in summer (from the last Sunday of March
// at 02:00 to the last Sunday of October at 03:00).
inline constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace TestSupport
