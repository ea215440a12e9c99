#include "sys/accounts.h"

// Windows gives a program's rights with its token, not by numbered users and groups.
std::optional<std::string> account_name(uint32_t) { return std::nullopt; }

std::optional<std::vector<uint32_t>> account_groups(uint32_t) { return std::nullopt; }

std::optional<std::vector<OwnerReading>> read_way_owners(const std::string&) { return std::nullopt; }

uint32_t own_group_id() { return 0; }
