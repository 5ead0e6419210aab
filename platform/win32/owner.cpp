// The owner of a file against the user this process runs as.
#include "platform/win32/owner.h"

#include <aclapi.h>

#include <vector>

namespace Platform::Win32 {

namespace {

// What the process's access token says of `kind` (TokenUser, TokenGroups);
// empty when it cannot be read.
std::vector<BYTE> TokenInformation(TOKEN_INFORMATION_CLASS kind)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> information(size);
    if (size == 0 || !GetTokenInformation(token, kind, information.data(), size, &size))
        information.clear();
    CloseHandle(token);
    return information;
}

bool IsUser(PSID sid)
{
    const std::vector<BYTE> user = TokenInformation(TokenUser);
    return !user.empty() && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

// True when `sid` is the Administrators group and the user one of its
// members, whether the group is enabled in this token (an elevated program)
// or kept for denying only (the same user without elevation).
bool IsAdministratorsOfUser(PSID sid)
{
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !EqualSid(sid, administrators))
        return false;
    const std::vector<BYTE> groups = TokenInformation(TokenGroups);
    if (groups.empty())
        return false;
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i)
        if (EqualSid(list->Groups[i].Sid, administrators))
            return true;
    return false;
}

}  // namespace

bool IsOwnedByUser(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool own = owner && (IsUser(owner) || IsAdministratorsOfUser(owner));
    LocalFree(descriptor);
    return own;
}

}  // namespace Platform::Win32
