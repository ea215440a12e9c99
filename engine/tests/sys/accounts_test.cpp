// Users, groups and who besides a user may change what lies at a path.
#include "sys/accounts.h"

#include <gtest/gtest.h>

#include <optional>
#ifndef _WIN32
#include <sys/xattr.h>

#include <cstring>

#include "scratch_folder.h"
#endif

#include "sys/env.h"

// A group noted with a run-as is taken only where the user's own account gives it.
TEST(Accounts, GroupsGiven) {
    const std::vector<uint32_t> account = {65534, 100};
    struct Case {
        const char* name;
        RunAs run_as;
        bool given;
    };
    const Case cases[] = {
        {"its own group", {65534, 65534, {65534}}, true},
        {"its own group and a group that lists it", {65534, 65534, {65534, 100}}, true},
        {"no supplementary groups", {65534, 100, {}}, true},
        {"root's group as its group", {65534, 0, {65534}}, false},
        {"the disk and shadow groups", {65534, 65534, {65534, 6, 42}}, false},
        {"the reported case", {65534, 0, {0, 6, 42}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(groups_given(c.run_as, account), c.given) << c.name;
    EXPECT_FALSE(groups_given({65534, 65534, {}}, {}));
}

TEST(Accounts, OthersOnWay) {
    constexpr uint32_t user = 1000;
    constexpr uint32_t group = 1000;
    const OwnerReading own_file{user, group, 0644};
    const OwnerReading own_folder{user, group, 0755};
    const OwnerReading roots{0, 0, 0755};
    const OwnerReading temp{0, 0, 01777};
    struct Case {
        const char* name;
        std::vector<OwnerReading> way;
        size_t close;
        OthersOnWay others;
    };
    const Case cases[] = {
        {"the user's and root's", {own_file, own_folder, roots}, 2, {}},
        {"in the temporary folder", {own_file, own_folder, temp}, 2, {}},
        {"a file another user owns", {{1001, group, 0644}, own_folder, roots}, 2, {1001, false}},
        {"a folder above another user owns", {own_file, own_folder, {1001, 1001, 0755}, roots}, 2, {1001, false}},
        {"a file the world may write", {{user, group, 0666}, own_folder, roots}, 2, {std::nullopt, true}},
        {"a file another group may write", {{user, 50, 0664}, own_folder, roots}, 2, {std::nullopt, true}},
        {"the user's own group may write", {{user, group, 0664}, {user, group, 0775}, roots}, 2, {}},
        {"an access list lets others write its folder", {own_file, {user, group, 0775, true}, roots}, 2,
         {std::nullopt, true}},
        {"an access list that lets nobody write", {{user, group, 0644, true}, own_folder, roots}, 2, {}},
        // Others may add names to a sticky folder, but not rename the user's.
        {"its own folder sticky and open to all", {own_file, {user, group, 01777}, roots}, 2, {std::nullopt, true}},
        {"a folder above sticky and open to all", {own_file, own_folder, temp, roots}, 2, {}},
        {"a folder above open to all", {own_file, own_folder, {0, 0, 0777}, roots}, 2, {std::nullopt, true}},
        {"a data folder open to all in the temporary folder", {{user, group, 01777}, temp}, 1, {std::nullopt, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(others_on_way(c.way, c.close, user, group), c.others) << c.name;
}

#ifndef _WIN32
TEST(Accounts, ReadFromThisSystem) {
    EXPECT_EQ(account_name(0), "root");
    const std::optional<std::vector<uint32_t>> roots = account_groups(0);
    ASSERT_TRUE(roots);
    ASSERT_FALSE(roots->empty());
    EXPECT_EQ(roots->front(), 0u);
    EXPECT_TRUE(groups_given({0, 0, {0}}, *roots));
    EXPECT_FALSE(groups_given({0, 0, {4242424}}, *roots));
    EXPECT_FALSE(account_groups(4242424));

    const std::optional<std::vector<OwnerReading>> way = read_way_owners("/");
    ASSERT_TRUE(way);
    ASSERT_EQ(way->size(), 1u);
    EXPECT_EQ(way->front().owner, 0u);
    const std::optional<std::vector<OwnerReading>> temp = read_way_owners(join_path(temp_folder(), "."));
    ASSERT_TRUE(temp);
    EXPECT_GE(temp->size(), 2u);
    EXPECT_EQ(temp->back().owner, 0u);  // the root folder last
    EXPECT_FALSE(read_way_owners(join_path(temp_folder(), "varnoke-missing-4242424")));

    // A folder whose access list lets user 65534 write: its mode's group bits are the list's mask.
    const ScratchFolder folder;
    ASSERT_FALSE(read_way_owners(folder.path())->front().access_list);
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &perm, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    constexpr uint32_t version = 2;
    constexpr uint32_t no_id = static_cast<uint32_t>(-1);
    std::string list(reinterpret_cast<const char*>(&version), 4);
    // The owner, user 65534, the owning group, the mask and others.
    list += entry(0x01, 7, no_id) + entry(0x02, 7, 65534) + entry(0x04, 5, no_id) + entry(0x10, 7, no_id) +
            entry(0x20, 5, no_id);
    if (setxattr(folder.path().c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists";
    const std::optional<std::vector<OwnerReading>> listed = read_way_owners(folder.path());
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->front().access_list);
    EXPECT_TRUE(others_on_way(*listed, 1, *own_user_id(), own_group_id()).may_write);
}
#endif
