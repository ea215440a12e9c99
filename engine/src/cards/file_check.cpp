/*
 * Checks one file's signature on a thread of its own named "file-check" and hands the result,
 * keyed by its lower-cased path, to the caller's callback on that thread.
 */
#include "cards/file_check.h"

#include "base/unicode.h"
#include "sys/thread_name.h"

std::string file_check_key(std::string_view path) { return unicode_lower(path); }

void run_file_check(const std::string& path, const std::string& key, const FileCheckDone& done) {
    set_thread_name("file-check");
    done(file_facts(path), key);
}

std::thread start_file_check(std::string path, FileCheckDone done) {
    return std::thread([path = std::move(path), done = std::move(done)] {
        run_file_check(path, file_check_key(path), done);
    });
}
