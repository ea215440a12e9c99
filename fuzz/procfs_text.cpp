// The Linux stand-ins' /proc and /etc text parsers, fed any text: a stat line's name is a piece
// of the line, a cmdline's arguments end with one that is not empty, statm's anonymous bytes are
// whole pages and os-release's name is a piece of the text.
#include "sys/procfs.h"
#include "sys/system.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    if (const std::optional<ProcStat> stat = parse_proc_stat(text)) {
        fuzz_check(text.find(stat->comm) != std::string_view::npos, "the name is a piece of the line");
        fuzz_check(proc_recheck(stat->start_ticks, stat->comm, *stat) == ProcRecheck::nothing,
                   "a process read twice alike is the same process");
    }
    const std::vector<std::string> args = proc_cmdline_arguments(text);
    fuzz_check(args.empty() || !args.back().empty(), "no empty argument ends the list");
    size_t joined = 0;
    for (const std::string& arg : args) joined += arg.size() + 1;
    fuzz_check(joined <= text.size() + 1, "the arguments are pieces of the text");
    (void)proc_field(text, "VmRSS");
    if (const std::optional<RunAs> run_as = proc_run_as(text))
        fuzz_check(text.find("Groups:") != std::string_view::npos, "the groups come from their line");
    (void)login_session_id(text);
    if (const std::optional<uint64_t> anonymous = statm_anonymous_bytes(text, 4096))
        fuzz_check(*anonymous % 4096 == 0, "anonymous bytes are whole pages");
    if (const std::optional<std::string> name = parse_os_release_name(text))
        fuzz_check(!name->empty() && text.find(*name) != std::string_view::npos, "the name is a piece of the text");
    return 0;
}
