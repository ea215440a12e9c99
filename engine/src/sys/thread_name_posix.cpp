#include "sys/thread_name.h"

#include <pthread.h>

#include <string>

void set_thread_name(std::string_view name) {
    // Linux keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), std::string(name.substr(0, 15)).c_str());
}
