// A drive letter pointed at another host with DefineDosDevice (as subst does) is refused to an
// elevated copy's path options, one pointed at a local folder is not.
#include <gtest/gtest.h>

#include <string>

#include "settings/admin_options.h"
#include "sys/network_drive.h"
#include "sys/win.h"

namespace {

// A drive letter defined for the test's life; none where no letter is free or Windows refuses.
class DefinedLetter {
public:
    explicit DefinedLetter(const std::wstring& target) {
        for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
            const wchar_t name[] = {letter, L':', L'\0'};
            wchar_t existing[MAX_PATH];
            if (QueryDosDeviceW(name, existing, MAX_PATH) != 0) continue;
            if (DefineDosDeviceW(0, name, target.c_str())) name_ = name;
            return;
        }
    }
    DefinedLetter(const DefinedLetter&) = delete;
    DefinedLetter& operator=(const DefinedLetter&) = delete;
    ~DefinedLetter() {
        if (!name_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, name_.c_str(), nullptr);
    }
    // "Q:", or empty when none was defined.
    std::string name() const { return from_wide(name_); }

private:
    std::wstring name_;
};

}  // namespace

TEST(NetworkDriveWin, ALetterForAnotherHostIsRefusedOneForALocalFolderIsNot) {
    const DefinedLetter remote(L"\\\\?\\UNC\\host.invalid\\share");
    const DefinedLetter local(L"C:\\Windows");
    if (remote.name().empty() || local.name().empty()) GTEST_SKIP() << "no drive letter could be defined here";
    const std::string on_remote = remote.name() + "\\Varnoke\\r.txt";
    const std::string on_local = local.name() + "\\Varnoke\\r.txt";
    EXPECT_TRUE(path_on_network_drive(on_remote));
    EXPECT_FALSE(path_on_network_drive(on_local));
    EXPECT_FALSE(path_on_network_drive("C:\\Users\\r.txt"));
    EXPECT_FALSE(path_on_network_drive("r.txt"));  // in the test's own folder

    const UserRights everywhere{[](const std::string&) { return true; }, [](const std::string&) { return true; }};
    const std::vector<std::string> in{"--report-to", on_remote, "--locked", on_local};
    for (const AdminKind kind : {AdminKind::Split, AdminKind::Whole}) {
        const TakenArguments taken = taken_arguments(kind, in, everywhere);
        EXPECT_EQ(taken.refused, std::vector<std::string>{"--report-to"});
        EXPECT_EQ(taken.args, (std::vector<std::string>{"", on_remote, "--locked", on_local}));
    }
    EXPECT_TRUE(taken_arguments(AdminKind::None, in, everywhere).refused.empty());
}
