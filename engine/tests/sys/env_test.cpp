// The process's environment as the program and Qt read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sys/env.h"

namespace {

void set_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

bool listed(const char* name) {
    const std::vector<std::string> names = env_var_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// A removed variable is gone for the system's reader and for the C runtime's, which Qt reads.
TEST(Env, ARemovedVariableIsGoneForEveryReader) {
    const char* name = "VARNOKE_ENV_TEST_PLUGINS";
    set_variable(name, "C:\\planted");
    ASSERT_TRUE(listed(name));
    ASSERT_EQ(env_var(name), "C:\\planted");

    remove_env_var(name);
    EXPECT_FALSE(listed(name));
    EXPECT_EQ(env_var(name), std::nullopt);
    EXPECT_EQ(std::getenv(name), nullptr);
}
