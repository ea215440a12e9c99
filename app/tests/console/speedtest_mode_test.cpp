// The --speedtest console mode: its print-out, exit codes and results file.
#include "console/speedtest_mode.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// Holds one run's exit code and all its printed pieces, joined in order.
struct Printed {
    int code = 0;
    std::string text;
};

// The config defaults to an empty SpeedConfig unless a test passes its own; each printed piece is
// appended to p.text.
Printed run_mode(const std::vector<std::string>& args, const SpeedConfig& config = {}) {
    Printed p;
    p.code = speedtest_mode(args, config, [&p](std::string_view text) { p.text += text; });
    return p;
}

// The text with every "{digits}.{digit} s" made "#.# s".
std::string without_seconds(const std::string& text) {
    // Masks timings so that printouts can be compared exactly. "took 12.3 s" becomes "took #.# s",
    // but "1.25 s" stays as it is, because only one digit after the point is matched.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t digits = i;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        // Matches a run of digits, a point, one digit, then " s". When the text after the run does
        // not match, only one character is copied, and the next pass starts inside the same run.
        if (digits > i && text.compare(digits, 1, ".") == 0 && digits + 1 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[digits + 1])) && text.compare(digits + 2, 2, " s") == 0) {
            out += "#.# s";
            i = digits + 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Gives twelve numbered results, "1 down=1000" up to "12 down=12000", so a test can tell a kept
// file from a rewritten one.
std::string twelve_lines() {
    std::string lines;
    for (int i = 1; i <= 12; ++i) lines += std::to_string(i) + " down=" + std::to_string(i * 1000) + " used=0\n";
    return lines;
}

}  // namespace

TEST(SpeedtestMode, UnreachableHost) {
    ScratchFolder folder;
    const std::string path = folder.file("speedtests.txt");
    ASSERT_TRUE(write_file_atomically(path, twelve_lines()));
    // A stop value that does not parse ("x") and a negative one ("-1") both give the plain failed
    // run: the same lines and exit code 1.
    for (const std::string stop : {"x", "-1"}) {
        const Printed p = run_mode({"--speedtest", "--speedtest-host", "nonexistent.invalid", "--data-dir", folder.path(),
                                    "--speedtest-stop-after", stop});
        EXPECT_EQ(p.code, 1);
        EXPECT_EQ(without_seconds(p.text),
                  "Speed test against nonexistent.invalid (a tester's host, not Cloudflare's speed test). It goes online "
                  "and uses up to 10 GB.\n"
                  "Measuring the delay.\n"
                  "Varnoke could not reach nonexistent.invalid: its address was not found. Is the PC online? Nothing was "
                  "measured.\n"
                  "Ended after #.# s. Every connection is closed.\n");
    }
    // Nothing was measured, so the results file still holds its twelve lines.
    EXPECT_EQ(*read_file_shared(path), twelve_lines());
}

// A host given with a loopback port nobody listens on refuses the connection, and the sentence
// says so (WinHTTP's cannot-connect; curl's couldn't-connect maps to it).
TEST(SpeedtestMode, ARefusedConnectionIsNamed) {
    ScratchFolder folder;
    // Port 1 on loopback is used both as an address and as a name; the message repeats the host
    // exactly as given.
    for (const std::string host : {"127.0.0.1:1", "localhost:1"}) {
        const Printed p = run_mode({"--speedtest", "--speedtest-host", host, "--data-dir", folder.path()});
        EXPECT_EQ(p.code, 1);
        EXPECT_NE(p.text.find("Varnoke could not reach " + host +
                              ": the connection could not be made. Nothing was measured.\n"),
                  std::string::npos)
            << p.text;
    }
}

TEST(SpeedtestMode, ProgressLines) {
    SpeedtestProgressPrinter printer;
    const auto t0 = std::chrono::steady_clock::now();
    // The fourth value picks the phase. The first update of phase 0 prints the delay heading, and
    // a later update in the same phase at 5 s prints nothing. Phase 1 then prints the download
    // heading.
    EXPECT_EQ(printer.line({0, 0, 0, 0}, t0), "Measuring the delay.\n");
    EXPECT_EQ(printer.line({12, 0, 0.1f, 0}, t0 + std::chrono::seconds(5)), "");
    EXPECT_EQ(printer.line({0, 0, 0, 1}, t0), "Measuring the download.\n");
    int lines = 0;
    // Thirty updates 100 ms apart, from 0.1 s to 3.0 s, give exactly three rate lines. Here
    // 999,499,999 is shown as "999 Mbps" and 5 << 20 bytes as "5 MB".
    for (int tick = 1; tick <= 30; ++tick) {
        const std::string line = printer.line({999'499'999, 5ULL << 20, 0.5f, 1}, t0 + std::chrono::milliseconds(100 * tick));
        if (line.empty()) continue;
        ++lines;
        EXPECT_EQ(line, "  999 Mbps now, used 5 MB so far\n");
    }
    EXPECT_EQ(lines, 3);
    // Moving to phase 2 prints the upload heading. A second later, 999,500,000 rounds up to "1.00
    // Gbps", where 999,499,999 stayed at 999 Mbps, and 100 bytes shows as "under 1 MB".
    EXPECT_EQ(printer.line({999'500'000, 0, 0, 2}, t0 + std::chrono::milliseconds(3050)), "Measuring the upload.\n");
    EXPECT_EQ(printer.line({999'500'000, 100, 0, 2}, t0 + std::chrono::milliseconds(4050)),
              "  1.00 Gbps now, used under 1 MB so far\n");
}

#ifndef _WIN32
#include "test_server.h"
#include "sys/speedtest.h"

TEST(SpeedtestMode, WholeReportAgainstALoopbackHost) {
    ScratchFolder folder;
    ASSERT_TRUE(make_localhost_certificate(folder));
    TestServerProcess server("speedtest_server.py", folder.file("cert.pem"), folder.file("key.pem"), {folder.path()});
    ASSERT_NE(server.port(), 0);
    // Points the speed test at the scratch certificate, so its secure connection to the local
    // server is accepted.
    set_speed_test_ca_file(folder.file("cert.pem"));
    SpeedConfig config;
    config.endpoints.port = server.port();
    config.limits = {1.0, 20'000'000, 5'000'000};
    const std::string data = folder.file("data");
    const std::string path = join_path(data, "speedtests.txt");
    ASSERT_TRUE(create_folders(data));
    ASSERT_TRUE(write_file_atomically(path, twelve_lines()));

    // Without byte caps the phases last their whole second, so the stop always lands in one.
    SpeedConfig uncapped = config;
    uncapped.limits.download_budget = uncapped.limits.upload_budget = 8ULL << 30;
    const Printed stopped = run_mode({"--speedtest", "--speedtest-host", "localhost", "--data-dir", data,
                                      "--speedtest-stop-after", "0.3"},
                                     uncapped);
    // Stopping at 0.3 s ends the run with code 3 and keeps no result: the file still holds its
    // twelve lines.
    EXPECT_EQ(stopped.code, 3);
    EXPECT_NE(stopped.text.find("\nStopped. Nothing was kept. Stop pressed at 0.3 s; the test ended at "), std::string::npos)
        << stopped.text;
    EXPECT_TRUE(stopped.text.ends_with("Every connection is closed.\n"));
    EXPECT_EQ(*read_file_shared(path), twelve_lines());

    const Printed p = run_mode({"--speedtest", "--speedtest-host", "localhost", "--data-dir", data}, config);
    // Resets the certificate path with an empty string once the run is done, as at 671, so it is
    // set only around the runs against the local server.
    set_speed_test_ca_file("");
    EXPECT_EQ(p.code, 0) << p.text;
    // Masks the timings so that parts ending in "#.# s" can be matched.
    const std::string text = without_seconds(p.text);
    const std::string kept_line = "Kept in " + path + ".\n";
    const std::vector<std::string> parts = {"Speed test against localhost (a tester's host, not Cloudflare's speed test).", "\nMeasuring the delay.\n",
          "\nMeasuring the download.\n", "\nMeasuring the upload.\n", "\nDelay samples, ms: ",
          "\nDownload from localhost.\nUpload to localhost.\n", "\nDownload: ", " bytes in ", "  connection 4: ",
          "    requests, asked>moved (answer): 100000>100000 (200)", "\nUpload: ", "\n  each second: ",
          "\nDelay:    ", " average. Lowest ", ", with Cloudflare's speed test. The whole test took #.# s.\n",
          kept_line};
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << p.text;

    const std::string file = *read_file_shared(path);
    std::vector<std::string> lines;
    // Splits the kept file into its lines at each newline.
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find('\n', at);
        lines.push_back(file.substr(at, end - at));
        at = end + 1;
    }
    // The twelve old lines plus the new result make thirteen, but ten are kept. The first three
    // are dropped, so the file starts at "4 down=4000" and the new result comes last.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(lines[0].starts_with("4 down=4000"));
    const std::string& added = lines.back();
    for (const std::string word : {" down=", " up=", " used="}) EXPECT_NE(added.find(word), std::string::npos) << added;
    // The added line has its down, up and used figures, and none of the source or places fields.
    for (const std::string word : {"down_from", "up_from", "places"}) EXPECT_EQ(added.find(word), std::string::npos) << added;

    // A data folder that is a file: the figures are printed, the result is not kept, and the job
    // fails.
    const std::string blocked = folder.file("blocked");
    ASSERT_TRUE(write_file_atomically(blocked, "x"));
    set_speed_test_ca_file(folder.file("cert.pem"));
    const Printed not_kept = run_mode({"--speedtest", "--speedtest-host", "localhost", "--data-dir", blocked}, config);
    set_speed_test_ca_file("");
    EXPECT_EQ(not_kept.code, 1) << not_kept.text;
    EXPECT_NE(not_kept.text.find("\nDownload: "), std::string::npos) << not_kept.text;
    EXPECT_NE(not_kept.text.find("\nNot kept: "), std::string::npos) << not_kept.text;
    // The plain file given as the data folder is left holding its "x".
    EXPECT_EQ(*read_file_shared(blocked), "x");
}
#endif
