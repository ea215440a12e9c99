// The folders made for the user alone and for administrators alone, read back through Windows'
// own security calls.
#include "sys/folders.h"

#include <gtest/gtest.h>

#include <vector>

#include "scratch_folder.h"
#include "sys/win.h"
// After windows.h:
#include <sddl.h>

namespace {

struct Sid {
    std::vector<std::byte> bytes = std::vector<std::byte>(SECURITY_MAX_SID_SIZE);
    explicit Sid(WELL_KNOWN_SID_TYPE type) {
        DWORD size = SECURITY_MAX_SID_SIZE;
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, bytes.data(), &size));
    }
    PSID get() { return bytes.data(); }
};

// The descriptor that sddl describes, through Windows' parser: protected (nothing inherited from
// the parent), full access for each of expected in order, passed on to files and folders inside;
// its owner, when expected_owner is given.
void expect_protected_full_access(const std::string& sddl, const std::vector<PSID>& expected, PSID expected_owner) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(to_wide(sddl).c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    ASSERT_EQ(dacl->AceCount, expected.size());
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
            << i;
        EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS)) << i;
        EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), expected[i])) << i;
    }
    PSID owner = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    if (expected_owner) {
        ASSERT_TRUE(owner);
        EXPECT_TRUE(EqualSid(owner, expected_owner));
    } else {
        EXPECT_FALSE(owner);
    }
    LocalFree(descriptor);
}

}  // namespace

// Wine keeps no security descriptor a folder is made with (it reads back a list of its own), so
// the descriptor is read back from the text the folder is made with, through Windows' parser.
TEST(PrivateFolderOnWindows, TheUserSystemAndAdministratorsNothingInherited) {
    const std::optional<std::string> sddl = private_folder_security();
    ASSERT_TRUE(sddl);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    // An elevated installer on a standard account runs as another user, an administrator.
    Sid system(WinLocalSystemSid), administrators(WinBuiltinAdministratorsSid);
    expect_protected_full_access(*sddl, {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, system.get(),
                                         administrators.get()},
                                 nullptr);

    // The folder itself is made new, never taken over.
    ScratchFolder scratch;
    ASSERT_TRUE(create_private_folder(scratch.file("private")));
    EXPECT_FALSE(create_private_folder(scratch.file("private")));
}

// Only SYSTEM and administrators, owned by the Administrators group: the user's unelevated
// programs hold that group only to deny with, so they can neither write nor change the list.
TEST(PrivateFolderOnWindows, AdministratorsFolderForSystemAndAdministratorsAlone) {
    Sid system(WinLocalSystemSid), administrators(WinBuiltinAdministratorsSid);
    expect_protected_full_access(administrators_folder_security, {system.get(), administrators.get()},
                                 administrators.get());
}
