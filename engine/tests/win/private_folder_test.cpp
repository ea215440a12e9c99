// The folder made for the user alone, read back through Windows' own security calls.
#include "sys/folders.h"

#include <gtest/gtest.h>

#include <vector>

#include "scratch_folder.h"
#include "sys/win.h"
// After windows.h:
#include <sddl.h>

// Wine keeps no security descriptor a folder is made with (it reads back a list of its own), so
// the descriptor is read back from the text the folder is made with, through Windows' parser.
TEST(PrivateFolderOnWindows, TheUserSystemAndAdministratorsNothingInherited) {
    const std::optional<std::string> sddl = private_folder_security();
    ASSERT_TRUE(sddl);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(to_wide(*sddl).c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    // An elevated installer on a standard account runs as another user, an administrator.
    std::vector<std::byte> system(SECURITY_MAX_SID_SIZE), administrators(SECURITY_MAX_SID_SIZE);
    DWORD system_size = SECURITY_MAX_SID_SIZE, administrators_size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &system_size));
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &administrators_size));
    const PSID expected[] = {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, system.data(), administrators.data()};

    ASSERT_EQ(dacl->AceCount, std::size(expected));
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
    LocalFree(descriptor);

    // The folder itself is made new, never taken over.
    ScratchFolder scratch;
    ASSERT_TRUE(create_private_folder(scratch.file("private")));
    EXPECT_FALSE(create_private_folder(scratch.file("private")));
}
