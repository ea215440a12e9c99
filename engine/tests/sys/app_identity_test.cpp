#include "sys/app_identity.h"

#include <gtest/gtest.h>

// Windows takes the id for this process; Linux has nothing to set.
TEST(AppIdentity, TheProgramsIdIsTakenOnWindowsOnly) {
#ifdef _WIN32
    EXPECT_TRUE(set_app_user_model_id(app_user_model_id));
#else
    EXPECT_FALSE(set_app_user_model_id(app_user_model_id));
#endif
}
