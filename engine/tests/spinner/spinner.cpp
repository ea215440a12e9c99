// Test helper: keeps one processor busy for the seconds given as its first argument (default
// 120) or until it is killed. With "--append <file>" as its next two arguments it instead
// appends a line to that file every 5 ms, so a test can see whether it runs. Later arguments
// are ignored; tests read them back from the process's command line. With "--echo <file>" as
// its first two arguments it writes its later arguments to that file, one a line, and ends.
// With "--exit <code>" as its first two arguments it ends at once with that exit code. With
// VARNOKE_SPINNER_RECORD naming a file in its environment it appends its arguments to that file
// as one line (none: an empty line) and ends, whatever they are.
// On Windows it holds an event named "Local\varnoke-spinner-<pid>" once it runs (see
// spinner_runs in child_process.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Kept until the process ends.
    const std::wstring mark = L"Local\\varnoke-spinner-" + std::to_wstring(GetCurrentProcessId());
    CreateEventW(nullptr, TRUE, TRUE, mark.c_str());
#endif
    if (const char* record = std::getenv("VARNOKE_SPINNER_RECORD"); record && *record) {
        std::FILE* file = std::fopen(record, "ab");
        if (!file) return 1;
        for (int i = 1; i < argc; ++i) std::fprintf(file, i == 1 ? "%s" : " %s", argv[i]);
        std::fputs("\n", file);
        std::fclose(file);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--exit") == 0) return static_cast<int>(std::strtol(argv[2], nullptr, 10));
    if (argc > 2 && std::strcmp(argv[1], "--echo") == 0) {
        std::FILE* file = std::fopen(argv[2], "wb");
        if (!file) return 1;
        for (int i = 3; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        return 0;
    }
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 120;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (argc > 3 && std::strcmp(argv[2], "--append") == 0) {
        while (std::chrono::steady_clock::now() < end) {
            if (std::FILE* file = std::fopen(argv[3], "ab")) {
                std::fputs("tick\n", file);
                std::fclose(file);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
    volatile unsigned long long spins = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 100'000; ++i) spins = spins + 1;
    }
    return 0;
}
