#include "sys/app_identity.h"

bool set_app_user_model_id(const std::string&) { return false; }
