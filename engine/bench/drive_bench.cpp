#include "drive_bench.h"

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <string_view>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "benchmarks/drive_test.h"
#include "sys/env.h"
#include "yardstick.h"

namespace {

constexpr uint64_t file_bytes = 1'073'741'824;
constexpr double row_seconds = 3.0;

std::vector<std::string> fio_job(const std::string& file, const char* pattern, uint32_t block_bytes, uint32_t in_flight) {
    return {"fio", "--name=varnoke-bench", "--filename=" + file, "--size=" + std::to_string(file_bytes),
            "--bs=" + std::to_string(block_bytes), "--iodepth=" + std::to_string(in_flight),
            std::string("--rw=") + pattern, "--direct=1", "--ioengine=libaio", "--numjobs=1", "--fallocate=none",
            "--output-format=terse", "--terse-version=3"};
}

// Runs fio with its buffers in small pages, as the test's are, whatever this system does with
// large blocks: large pages are off for this process while fio runs, which fio takes on.
std::optional<ToolRun> run_fio(const std::vector<std::string>& job) {
#ifdef __linux__
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#endif
    std::optional<ToolRun> run = run_tool(job);
#ifdef __linux__
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
#endif
    return run;
}

// Writes fio's file as the test writes its own: unbuffered, 1 MB at a time, 8 in flight, into a
// new file that the writes make longer (fio would otherwise lay the file out through the cache
// first). How a file was written changes how fast it reads back.
bool fio_write_file(const std::string& file) {
    std::error_code gone;
    std::filesystem::remove(file, gone);
    std::vector<std::string> job = fio_job(file, "write", 1'048'576, 8);
    job.push_back("--create_on_open=1");
    return run_fio(job).has_value();
}

// fio's bytes per second for one row, through Linux's asynchronous I/O; none without fio.
std::optional<double> fio_rate(const std::string& file, const DriveTestKind& kind, bool write) {
    const char* pattern = kind.random ? (write ? "randwrite" : "randread") : (write ? "write" : "read");
    std::vector<std::string> job = fio_job(file, pattern, kind.block_bytes, kind.in_flight);
    // The test draws each random offset afresh over the whole file, so some blocks come again
    // within a row (those a cache below the disk may still hold); fio, keeping its map, would
    // read every block once before any a second time.
    if (kind.random) job.push_back("--norandommap");
    job.push_back("--time_based");
    job.push_back(fmt::format("--runtime={}", static_cast<int>(row_seconds)));
    const std::optional<ToolRun> run = run_fio(job);
    if (!run) return std::nullopt;
    // Terse version 3: field 7 is the read bandwidth and field 48 the write bandwidth, in KiB/s.
    std::vector<std::string_view> fields;
    std::string_view rest = run->output;
    if (const size_t newline = rest.find('\n'); newline != std::string_view::npos) rest = rest.substr(0, newline);
    for (size_t at; (at = rest.find(';')) != std::string_view::npos; rest.remove_prefix(at + 1)) fields.push_back(rest.substr(0, at));
    const size_t field = write ? 47 : 6;
    if (fields.size() <= field) return std::nullopt;
    try {
        return std::stod(std::string(fields[field])) * 1024;
    } catch (...) {
        return std::nullopt;
    }
}

// The median of the rounds that have a figure; none when no round has.
std::optional<double> median_of(const std::vector<std::optional<double>>& rounds) {
    std::vector<double> present;
    for (const std::optional<double>& figure : rounds)
        if (figure) present.push_back(*figure);
    return present.empty() ? std::nullopt : std::optional(median(present));
}

std::string rate_text(std::optional<double> rate) { return rate ? fmt::format("{:.0f} MB/s", *rate / 1e6) : "-"; }

}  // namespace

void drive_bench(int rounds) {
    const std::string folder = env_var("VARNOKE_BENCH_DRIVE_FOLDER").value_or(temp_folder());
    const std::string fio_file = join_path(folder, "varnoke-bench-fio.tmp");
    // [pass][row][round]: the test's and fio's figures.
    std::vector<std::optional<double>> test[2][4], fio[2][4];
    for (int pass = 0; pass < 2; ++pass)
        for (size_t row = 0; row < 4; ++row) {
            test[pass][row].resize(static_cast<size_t>(rounds));
            fio[pass][row].resize(static_cast<size_t>(rounds));
        }
    bool fio_ran = false;
    int round = 0;
    const auto run_fio_row = [&](size_t pass, size_t row) {
        if (const std::optional<double> rate = fio_rate(fio_file, drive_test_kinds[row], pass == 1)) {
            fio[pass][row][static_cast<size_t>(round)] = rate;
            fio_ran = true;
        }
    };
    // fio runs each row right beside the test's same row, so that the two meet the disk (and the
    // other work on this machine) in the same state: a whole run of one after the other puts
    // half a minute between them. fio goes first in even rounds and second in odd ones.
    for (; round < rounds; ++round) {
        const bool fio_first = round % 2 == 0;
        std::optional<bool> fio_file_ready;
        std::optional<std::pair<size_t, size_t>> fio_due;  // the row fio runs next when it goes second
        std::atomic<bool> stop{false};
        DriveTestSize size;
        size.folder = folder;
        size.file_bytes = file_bytes;
        size.row_seconds = row_seconds;
        size.before_row = [&](uint8_t pass, uint8_t row) {
            // fio's file is written anew each round, right after the test has written its own:
            // a file just written reads slower for a while, so both first rows follow a write.
            if (!fio_file_ready) fio_file_ready = fio_write_file(fio_file);
            if (!*fio_file_ready) return;
            if (fio_first) return run_fio_row(pass, row);
            if (fio_due) run_fio_row(fio_due->first, fio_due->second);
            fio_due = std::pair<size_t, size_t>(pass, row);
        };
        const DriveOutcome outcome = run_drive_test("bench", stop, {}, size);
        if (outcome.end != DriveTestEnd::Done) {
            fmt::print("\nDrive test in {}: {}\n", folder, drive_test_notice(outcome));
            std::error_code error;
            std::filesystem::remove(fio_file, error);
            return;
        }
        if (fio_due) run_fio_row(fio_due->first, fio_due->second);
        for (size_t row = 0; row < 4; ++row) {
            test[0][row][static_cast<size_t>(round)] = outcome.reads[row];
            test[1][row][static_cast<size_t>(round)] = outcome.writes[row];
        }
    }
    std::error_code error;
    std::filesystem::remove(fio_file, error);

    fmt::print("\nDrive test in {} (1 GiB, {:.0f} s a row), against fio --direct=1 --ioengine=libaio on a file it "
               "wrote the same way, both in small pages{}, row by row alternating ({} rounds; medians, and the "
               "median of each round's test/fio, which the disk's drift between rounds leaves alone):\n",
               folder, row_seconds, fio_ran ? "" : " (not installed)", rounds);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t row = 0; row < 4; ++row) {
            const DriveTestKind& kind = drive_test_kinds[row];
            std::string each;
            std::vector<double> ratios;
            for (size_t i = 0; i < static_cast<size_t>(rounds); ++i) {
                const std::optional<double> ours = test[pass][row][i], theirs = fio[pass][row][i];
                each += fmt::format(" {}/{}", ours ? fmt::format("{:.0f}", *ours / 1e6) : "-",
                                    theirs ? fmt::format("{:.0f}", *theirs / 1e6) : "-");
                if (ours && theirs && *theirs > 0) ratios.push_back(*ours / *theirs);
            }
            fmt::print("  {} {}, each round's test/fio MB/s:{}\n", kind.name, pass == 0 ? "read" : "write", each);
            speed_goal(fmt::format("drive {} {}", kind.name, pass == 0 ? "read" : "write"),
                       fmt::format("{} against fio's {}", rate_text(median_of(test[pass][row])),
                                   rate_text(median_of(fio[pass][row]))),
                       ratios.empty() ? std::nullopt : std::optional(median(ratios)), GoalSide::AtLeast, 0.9);
        }
    }
}
