// Whether the tests run under Wine.
#pragma once

namespace TestSupport {

// True when this Windows build runs under Wine (its ntdll exports
// wine_get_version), whose system libraries differ from Windows' own in some
// details; always false on Linux.
bool RunningUnderWine();

}  // namespace TestSupport
