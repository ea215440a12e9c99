#pragma once
// The "file-check" worker: the signature check of one program file on a thread of its own, so
// that nothing waits on Windows' catalog search.

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "cards/signature.h"

// The key under which a file's result is kept and compared: its path, lower-cased.
std::string file_check_key(std::string_view path);

// Receives every result with its key, on the worker thread.
using FileCheckDone = std::function<void(SignatureCheck check, std::string key)>;

// The worker's body: names the thread "file-check", runs file_facts on the path and always
// hands the result and the key to `done`.
void run_file_check(const std::string& path, const std::string& key, const FileCheckDone& done);

// Starts the worker for one path; the caller joins or detaches the thread.
std::thread start_file_check(std::string path, FileCheckDone done);
