#pragma once
// The "--report-file" console mode: the troubleshooting report written to a file, without the
// window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processes/snapshot.h"
#include "report/report_build.h"

// --minutes: 5 to 1,440, 30 when it is not given (or is the last argument); none when its value
// is empty or not a 32-bit decimal number (one leading "+" allowed), which the mode refuses.
std::optional<uint32_t> report_minutes(const std::vector<std::string>& args);

struct ReportFileOutcome {
    std::string text;
    int code = 0;  // 0 saved, 1 not saved (also a file in the data folder), 2 no file named, minutes that
                   // are not a number or no data folder
};

// The mode's work, with the sample taken by `sample`. `sources` as build_report reads them.
ReportFileOutcome report_file(const std::vector<std::string>& args, const std::function<Snapshot()>& sample,
                              const ReportSources& sources = system_report_sources());

int run_report_file(const std::vector<std::string>& args);
