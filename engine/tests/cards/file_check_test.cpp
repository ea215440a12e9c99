/*
 * Checks that start_file_check hands its result and key back from its worker thread even for a
 * missing file, where the verdict is Unknown and the key is file_check_key of the path,
 * lower-cased.
 */
#include "cards/file_check.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "scratch_folder.h"

TEST(FileCheck, WorkerAlwaysHandsBackTheResultWithItsKey) {
    ScratchFolder folder;
    const std::string path = folder.file("Missing \xC3\x84pp.EXE");
    // Starts as Signed so the comparison shows the callback replaced it.
    SignatureCheck check{SignatureVerdict::Signed, "x", std::nullopt};
    std::string key;
    std::string thread_name;
    std::thread worker = start_file_check(path, [&](SignatureCheck c, std::string k) {
        check = std::move(c);
        key = std::move(k);
#ifndef _WIN32
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
#endif
    });
    worker.join();
    EXPECT_EQ(check, (SignatureCheck{SignatureVerdict::Unknown, std::nullopt, std::nullopt}));
    EXPECT_EQ(key, file_check_key(path));
    EXPECT_NE(key.find("missing \xC3\xA4pp.exe"), std::string::npos) << key;
#ifndef _WIN32
    EXPECT_EQ(thread_name, "file-check");
#endif
}
