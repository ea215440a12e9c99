// Test helper: keeps one processor busy for the seconds given as its first argument (default
// 120) or until it is killed. With "--append <file>" as its next two arguments it instead
// appends a line to that file every 5 ms, so a test can see whether it runs. Later arguments
// are ignored; tests read them back from the process's command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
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
