#pragma once
// Test helper: an editor that takes no lock, changing a file while the program saves it. It
// either empties the file and writes it again in pieces, each ending part-way through a line,
// with a pause between them (as Notepad and nano write in place), or writes a new file and
// renames it over.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "scratch_folder.h"
#include "wait_until.h"

inline std::string editor_read(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empties the file and writes text in pieces that each end part-way through a line, flushed
// one by one with a pause between, so that a read in between finds the file cut short.
inline void write_in_pieces(const std::string& path, const std::string& text) {
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out);
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + 40);
        while (end < text.size() && text[end - 1] == '\n') ++end;
        out.write(text.data() + at, static_cast<std::streamsize>(end - at));
        out.flush();
        at = end;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline void write_by_rename(const std::string& path, const std::string& text) {
    const std::string temp = path + ".editor";
    {
        std::ofstream out(fs_path(temp), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Windows refuses a rename over a file another program has open (the program reading it): the
    // editor tries again, as a scanner's moment makes it.
    std::error_code error;
    EXPECT_TRUE(wait_until([&] {
        std::filesystem::rename(fs_path(temp), fs_path(path), error);
        return !error;
    })) << error.message();
}

// The editor: edits times, each a change of the text as read, written in place and by rename
// by turns; before each it waits for the program to have saved once more since the last, so
// that saves fall among the edits however fast either side runs.
struct Editor {
    std::atomic<int> saves{0};
    std::atomic<bool> done{false};
    std::thread thread;

    template <class Change>
    void start(const std::string& path, int times, Change change) {
        thread = std::thread([this, path, times, change] {
            for (int k = 1; k <= times; ++k) {
                const int seen = saves.load();
                if (!wait_until([&] { return saves.load() > seen; })) break;
                const std::string text = change(editor_read(path), k);
                if (k % 2 == 0) write_in_pieces(path, text);
                else write_by_rename(path, text);
            }
            done = true;
        });
    }
    ~Editor() {
        done = true;
        if (thread.joinable()) thread.join();
    }
};
