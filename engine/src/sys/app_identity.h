#pragma once
// The identity under which Windows groups the program's windows and notifications on the
// taskbar (the application user model id).

#include <string>

// The id the program gives itself once it is installed.
inline constexpr const char* app_user_model_id = "QuembyLab.Varnoke";

// Gives this process the id; false when Windows refused it or has no such id. Linux: false,
// as there is nothing to set.
bool set_app_user_model_id(const std::string& id);
