/*
 * Builds the detail sections for each part of the PC from the inventory structs. Each section has
 * a title, a subtitle naming the item, and rows of label, value, note and tone; tone 2 goes on
 * rows whose note warns of a problem. A builder skips a row whose figure is unknown or zero,
 * except for the few it always writes, such as a screen's resolution. hardware_part_sections calls
 * the builders in a fixed order for the whole PC, and hardware_summary_line condenses the same
 * inventory into one sentence. Memory channels are guessed from slot and bank labels through
 * channel_letter.
 */
#include "hardware/part_sections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "base/wording.h"
#include "base/wide.h"
#include "hardware/part_wording.h"

namespace {

// Tone defaults to 0; the builders pass 2 only together with a warning note.
PartRow row(std::string label, std::string value, std::string note, int32_t tone = 0) {
    return PartRow{std::move(label), std::move(value), std::move(note), tone};
}

// Round half away from zero, clamped to the 32-bit range.
uint32_t rounded_u32(double value) {
    const double r = std::round(value);
    // NaN fails every comparison, so it lands here along with zero and negatives. Anything that
    // rounds to 4,294,967,295 or more becomes the maximum.
    if (!(r > 0)) return 0;
    if (r >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(r);
}

// Shared by two branches of memory_section's Sticks row.
constexpr const char* every_slot_note = "Every slot is in use. More memory would mean larger sticks.";

// From 48 hours on, a rough span follows: 100 hours is about 4 days, 2,000 hours is 83 days and
// about 3 months (days over 30.44), and 20,000 hours is about 2.3 years. Under 48 hours the count
// stands alone, and only exactly 1 takes the singular.
std::string hours_text(uint64_t hours) {
    std::string suffix;
    if (hours >= 48) {
        const double days = static_cast<double>(hours) / 24;
        if (days < 60)
            suffix = fmt::format(" (about {:.0f} days)", days);
        else if (days < 730)
            suffix = fmt::format(" (about {:.0f} months)", days / 30.44);
        else
            suffix = fmt::format(" (about {:.1f} years)", days / 365.25);
    }
    return fmt::format("{} {}{}", grouped_count_text(hours), hours == 1 ? "hour" : "hours", suffix);
}

// Decimal units, with one decimal for TB and whole GB and MB: 1.5e12 bytes gives "1.5 TB" and 5e8
// gives "500 MB". Everything below 1e9 is shown in MB, so 0 shows "0 MB".
std::string transfer_text(uint64_t bytes) {
    const auto b = static_cast<double>(bytes);
    if (bytes >= 1'000'000'000'000) return fmt::format("{:.1f} TB", b / 1e12);
    if (bytes >= 1'000'000'000) return fmt::format("{:.0f} GB", b / 1e9);
    return fmt::format("{:.0f} MB", b / 1e6);
}

// Writes one Health row, chosen in order: a warning, then life used, then a plain Good. The NVMe
// log rows follow only when the health came with a log.
void add_health_rows(const DriveInfo& drive, std::vector<PartRow>& rows) {
    if (!drive.health) return;
    const DriveHealth& health = *drive.health;
    if (health.warning) {
        // Indexed by bit: bit 0 of critical_warning picks the first phrase and bit 4 the last;
        // higher bits have no phrase.
        static constexpr const char* phrases[] = {
            "its spare blocks are running out", "it is too hot", "it is less reliable than it should be",
            "it has made itself read-only", "its memory backup failed"};
        std::vector<std::string> set;
        // With no log, or with none of the five bits set, the row falls back to a generic warning
        // text.
        if (health.nvme)
            for (uint32_t bit = 0; bit < 5; ++bit)
                if (health.nvme->critical_warning & (1u << bit)) set.emplace_back(phrases[bit]);
        const std::string value = set.empty() ? "It warns of a problem" : "It warns: " + join_texts(set, ", ");
        rows.push_back(row("Health", value, "Copy anything you care about to another drive soon.", 2));
    } else if (health.percentage_used) {
        const uint32_t p = *health.percentage_used;
        // From 90% used the row warns; 89% still reads Good.
        if (p >= 90)
            rows.push_back(row("Health", fmt::format("{}% of its rated life used", p),
                               "Solid-state drives wear with writing. This one is near the end of its rated life; "
                               "keep copies of your files.",
                               2));
        else
            rows.push_back(row("Health", fmt::format("Good, {}% of its rated life used", p),
                               "Solid-state drives wear with writing. Most outlast the PC."));
    } else {
        rows.push_back(row("Health", "Good", "The drive reports no problems."));
    }
    if (!health.nvme) return;
    const NvmeHealth& log = *health.nvme;
    // Each log row appears only when one of its figures is non-zero. The Errors row further down
    // is written either way, so even a log of all zeros yields one row.
    if (log.power_on_hours != 0 || log.power_cycles != 0)
        rows.push_back(row("Powered on",
                           fmt::format("{}, turned on {} times", hours_text(log.power_on_hours),
                                       grouped_count_text(log.power_cycles)),
                           "How long the drive has run over its life, and how often it was started."));
    if (log.bytes_read != 0 || log.bytes_written != 0)
        rows.push_back(row("Read and written",
                           fmt::format("{} read, {} written", transfer_text(log.bytes_read),
                                       transfer_text(log.bytes_written)),
                           "Everything the PC has read from it and written to it. Solid-state drives are rated for "
                           "how much is written; the life used above counts it."));
    // Tone 2 once the spare is at or below the drive's threshold: 10% left against a threshold of
    // 10 warns, 11% does not.
    if (log.available_spare != 0 || log.spare_threshold != 0)
        rows.push_back(row("Spare blocks",
                           fmt::format("{}% left, it warns below {}%", log.available_spare, log.spare_threshold),
                           "Spare blocks replace worn ones. Running low means the drive is wearing out.",
                           log.available_spare > log.spare_threshold ? 0 : 2));
    if (log.media_errors != 0) {
        rows.push_back(row("Errors",
                           fmt::format("{} the drive could not read or write correctly",
                                       grouped_count_text(log.media_errors)),
                           "Some data may be damaged. Keep copies of your files and think about replacing the drive.",
                           2));
    } else {
        // Zero, one and several entries are worded differently.
        const std::string entries = log.error_log_entries == 0   ? "none in its log"
                                    : log.error_log_entries == 1 ? "1 entry in its log"
                                                                 : fmt::format("{} entries in its log",
                                                                               grouped_count_text(log.error_log_entries));
        rows.push_back(row("Errors", "No damaged data; " + entries,
                           "Entries in the log are mostly harmless (a command the drive did not take). Damaged data "
                           "is what matters."));
    }
    if (log.unsafe_shutdowns != 0)
        rows.push_back(row("Unsafe shutdowns", grouped_count_text(log.unsafe_shutdowns),
                           "Times the power went before Windows shut down (a power cut, a held power button). A file "
                           "being saved then can be lost."));
    // The critical minutes are added only when non-zero, while the warning minutes always appear,
    // even as 0.
    if (log.warning_temp_minutes != 0 || log.critical_temp_minutes != 0) {
        std::string value = fmt::format("{} minutes above its warning temperature", log.warning_temp_minutes);
        if (log.critical_temp_minutes != 0) value += fmt::format(", {} above its critical one", log.critical_temp_minutes);
        rows.push_back(row("Time hot", value, "A drive slows down when hot. Air through the case or a heatsink helps."));
    }
}

// The compact form of a slot or bank label's channel letter, or 0 when it names none.
char channel_letter(std::string_view label) {
    std::string compact;
    size_t pos = 0;
    // Blanks, '-' and '_' are dropped and letters are upper-cased, so "Channel A - DIMM 0"
    // compacts to "CHANNELADIMM0".
    while (pos < label.size()) {
        const char32_t cp = next_code_point(label, pos);
        if (is_white_space(cp) || cp == U'-' || cp == U'_') continue;
        for (char32_t up : unicode_upper_char(cp)) append_utf8(compact, up);
    }
    const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Checks run in order: a letter right after CHANNEL anywhere ("CHANNELADIMM0" gives A), CH
    // plus a letter at the start ("CHB" gives B), DIMM plus a letter and a digit ("DIMMA1" gives
    // A), then a leading letter and digit ("A1" gives A). "BANK0" matches none of them and gives
    // 0.
    if (const size_t at = compact.find("CHANNEL"); at != std::string::npos) {
        if (at + 7 < compact.size() && letter(compact[at + 7])) return compact[at + 7];
    }
    // Without the CHANNEL exclusion, a label like "CHANNEL1" would give its third letter, A.
    if (compact.starts_with("CH") && !compact.starts_with("CHANNEL") && compact.size() > 2 && letter(compact[2]))
        return compact[2];
    if (compact.starts_with("DIMM") && compact.size() > 5 && letter(compact[4]) && digit(compact[5])) return compact[4];
    if (compact.size() > 1 && letter(compact[0]) && digit(compact[1])) return compact[0];
    return 0;
}

}  // namespace

PartSection processor_section(const ProcessorInfo& processor, bool sensor_modules, OwnSystem system) {
    PartSection section{"Processor", processor.name, {}};
    auto& rows = section.rows;
    const uint32_t cores = processor.performance_cores + processor.efficient_cores;
    // Both counts non-zero means a hybrid chip. Otherwise their sum is the core count, and having
    // more threads than cores picks the two-threads note.
    if (processor.performance_cores != 0 && processor.efficient_cores != 0)
        rows.push_back(row("Cores",
                           fmt::format("{} performance and {} efficient, {} threads", processor.performance_cores,
                                       processor.efficient_cores, processor.threads),
                           "Windows gives demanding work to the performance cores and background work to the "
                           "efficient ones."));
    else if (cores != 0)
        rows.push_back(row("Cores", fmt::format("{} cores, {} threads", cores, processor.threads),
                           processor.threads > cores
                               ? "More cores help when many programs run at once. Each core runs two threads, which "
                                 "helps a little more."
                               : "More cores help when many programs run at once. Games lean on a few fast ones."));
    std::string clock;
    // The upper clock is named only when it tops the base by more than 50 MHz: a base of 3,600
    // with a maximum of 3,650 shows the base alone.
    if (processor.base_mhz && processor.max_mhz && *processor.max_mhz > *processor.base_mhz + 50)
        clock = fmt::format("{} base, up to about {}", clock_text(*processor.base_mhz), clock_text(*processor.max_mhz));
    else if (processor.base_mhz)
        clock = fmt::format("{} base", clock_text(*processor.base_mhz));
    else if (processor.max_mhz)
        clock = fmt::format("up to about {}", clock_text(*processor.max_mhz));
    if (!clock.empty())
        rows.push_back(row("Clock", clock, "It speeds up when there is work and slows down to save power when there is none."));
    // This row and the Temperature row are built here and removed again by part_sections_for for
    // the part page.
    if (processor.current_mhz)
        rows.push_back(row("Running at", clock_text(*processor.current_mhz), "The clock right now, averaged over every core."));
    std::string cache;
    if (processor.l3_bytes != 0 && processor.l2_bytes != 0)
        cache = fmt::format("{} level 3, {} level 2", capacity_text(processor.l3_bytes), capacity_text(processor.l2_bytes));
    else if (processor.l3_bytes != 0)
        cache = fmt::format("{} level 3", capacity_text(processor.l3_bytes));
    else if (processor.l2_bytes != 0)
        cache = fmt::format("{} level 2", capacity_text(processor.l2_bytes));
    if (!cache.empty())
        rows.push_back(row("Cache", cache, "Fast memory inside the processor. More of it helps games and large work."));
    if (!processor.features.empty()) {
        std::string value = join_texts(processor.features, ", ");
        // The test is on exact text, so only an entry spelled "AVX-512" counts as present.
        if (std::find(processor.features.begin(), processor.features.end(), "AVX-512") == processor.features.end())
            value += "; no AVX-512";
        rows.push_back(row("Instructions", value,
                           "Sets of instructions programs can use. Some games and video tools need AVX2; AVX-512 "
                           "speeds up a few kinds of work."));
    }
    // An unset answer gives no row. Windows Sandbox and WSL are named only when the system is
    // Windows.
    if (processor.virtualization) {
        const bool windows = system == OwnSystem::Windows;
        if (*processor.virtualization)
            rows.push_back(row("Virtualisation", "On",
                               windows ? "Needed for virtual machines, Windows Sandbox and WSL."
                                       : "Needed for virtual machines."));
        else
            rows.push_back(row("Virtualisation", "Off",
                               windows ? "Virtual machines, Windows Sandbox and WSL need it. It is turned on in the "
                                         "firmware settings."
                                       : "Virtual machines need it. It is turned on in the firmware settings."));
    }
    // A Temperature row is always written, with one of two notes chosen by sensor_modules.
    if (sensor_modules)
        rows.push_back(row("Temperature", "On the Sensors tab",
                           "Windows gives the processor's temperature only to drivers. The Sensors tab reads it once "
                           "the sensor driver is set up."));
    else
        rows.push_back(row("Temperature", no_sensor_modules_text, ""));
    return section;
}

PartSection graphics_section(const GraphicsCard& card) {
    PartSection section{"Graphics", card.name, {}};
    auto& rows = section.rows;
    // 268,435,455 plus one is 256 MiB, so a card counts as having its own memory from 256 MiB, the
    // same test the tile uses.
    if (card.dedicated_bytes > 268'435'455)
        rows.push_back(row("Memory",
                           fmt::format("{} of its own, can borrow up to {}", card_memory_text(card.dedicated_bytes),
                                       card_memory_text(card.shared_bytes)),
                           "Its own memory is fast. Borrowed memory is the PC's and much slower, so games slow down "
                           "once they need it."));
    else if (card.shared_bytes != 0)
        rows.push_back(row("Memory", fmt::format("Borrows up to {} of the PC's memory", capacity_text(card.shared_bytes)),
                           "Graphics built into the processor share the PC's memory. A second memory stick helps it "
                           "too."));
    // Version and date together, or whichever one is known; with neither there is no Driver row.
    if (card.driver_version && card.driver_date)
        rows.push_back(row("Driver", fmt::format("{}, from {}", *card.driver_version, *card.driver_date),
                           "Old drivers can cause crashes and slow games. The maker's website has the newest."));
    else if (card.driver_version)
        rows.push_back(row("Driver", *card.driver_version, "The maker's website has the newest."));
    else if (card.driver_date)
        rows.push_back(row("Driver", fmt::format("From {}", *card.driver_date), "The maker's website has the newest."));
    if (card.link) rows.push_back(pcie_connection_row(*card.link, "the graphics card"));
    if (card.clock_mhz) {
        // A maximum of 0 is treated as absent.
        if (card.max_clock_mhz && *card.max_clock_mhz != 0)
            rows.push_back(row("Clock", fmt::format("{} now, up to {}", clock_text(*card.clock_mhz), clock_text(*card.max_clock_mhz)),
                               "It speeds up when something draws and rests when nothing does."));
        else
            rows.push_back(row("Clock", clock_text(*card.clock_mhz), "It speeds up when something draws."));
    }
    if (card.temperature_c) {
        const float t = *card.temperature_c;
        // 85 °C and up warns.
        if (t >= 85.0f)
            rows.push_back(row("Temperature", fmt::format("{:.0f} °C", t),
                               "Hot. Check that its fans turn and the case gets fresh air.", 2));
        else
            rows.push_back(row("Temperature", fmt::format("{:.0f} °C", t),
                               "Graphics cards run warm under load. Up to the mid 80s is normal for most."));
    }
    return section;
}

std::optional<std::string> kind_contradiction(DriveKind kind, const MeasuredDrive& measured) {
    // Only the HardDisk and Ssd kinds are tested, and any other kind returns none. A large-piece
    // read above 400e6 for a hard disk or 600e6 for Ssd, in large_read's own units, is reported
    // first. A hard disk's small reads count from hard_drive_small_read_pace up.
    double large_limit = 0;
    if (kind == DriveKind::HardDisk) large_limit = 400e6;
    else if (kind == DriveKind::Ssd) large_limit = 600e6;
    else return std::nullopt;
    if (measured.large_read && *measured.large_read > large_limit)
        return fmt::format("large pieces at {} MB/s", format_drive_speed(*measured.large_read));
    if (kind == DriveKind::HardDisk && measured.small_read && *measured.small_read >= hard_drive_small_read_pace)
        return fmt::format("small pieces at {} MB/s", format_drive_speed(*measured.small_read));
    return std::nullopt;
}

PartSection drive_section(const DriveInfo& drive, OwnSystem system, const MeasuredDrive* measured) {
    // Without a model, the subtitle falls back to the device number, as in "Drive 3".
    PartSection section{"Drive", drive.model.empty() ? fmt::format("Drive {}", drive.device_number) : drive.model, {}};
    auto& rows = section.rows;
    struct KindWords {
        const char* name;
        const char* note;
        const char* reported;  // the name within a sentence
    };
    const KindWords kinds[] = {
        {"NVMe solid-state drive", "The fastest kind of drive. Programs start and files open quickly.",
         "an NVMe solid-state drive"},
        {"SATA solid-state drive", "Fast for everyday use. An NVMe drive is quicker still for large files.",
         "a SATA solid-state drive"},
        {"Spinning hard drive",
         system == OwnSystem::Linux
             ? "The slowest kind of drive. If the system is on it, moving to a solid-state drive is the biggest "
               "speed-up a PC can get."
             : "The slowest kind of drive. If Windows is on it, moving to a solid-state drive is the biggest speed-up "
               "a PC can get.",
         "a spinning hard drive"},
        {"USB drive", "Plugged in from outside. Its speed depends on the port and the cable.", "a USB drive"},
        {"Drive", "", "a drive"},
    };
    // The table is indexed by the DriveKind value, so its rows must stay in the enum's order.
    const KindWords& kind = kinds[static_cast<size_t>(drive.kind)];
    // A measured drive that outruns its reported kind gets the Reported as wording instead of the
    // kind's own note.
    if (const std::optional<std::string> faster = measured ? kind_contradiction(drive.kind, *measured) : std::nullopt) {
        rows.push_back(row("Kind", fmt::format("Reported as {}, {}", kind.reported, decimal_size_text(drive.size_bytes)),
                           fmt::format("The drive test read {} from it, faster than that kind of drive goes, so the "
                                       "reported kind may be wrong. Virtual and RAID drives often report one that does "
                                       "not fit.",
                                       *faster)));
    } else {
        rows.push_back(row("Kind", fmt::format("{}, {}", kind.name, decimal_size_text(drive.size_bytes)), kind.note));
    }
    for (const VolumeInfo& volume : drive.volumes) {
        // Volumes of size 0 are skipped, which also keeps the free share below from dividing by
        // zero. Trailing colons are removed, so "C:" is labelled "Space on C".
        if (volume.total_bytes == 0) continue;
        std::string name = volume.name;
        while (name.ends_with(':')) name.pop_back();
        const std::string value =
            fmt::format("{} free of {}", capacity_text(volume.free_bytes), capacity_text(volume.total_bytes));
        // Less than a tenth free warns: 40 GB free of 500 GB is 0.08.
        if (static_cast<double>(volume.free_bytes) / static_cast<double>(volume.total_bytes) < 0.1)
            rows.push_back(row(fmt::format("Space on {}", name), value,
                               "Nearly full. Windows needs free space for updates and to work smoothly; aim for a "
                               "tenth free.",
                               2));
        else
            rows.push_back(row(fmt::format("Space on {}", name), value, ""));
    }
    if (drive.link) rows.push_back(pcie_connection_row(*drive.link, "the drive"));
    add_health_rows(drive, rows);
    if (const std::string_view firmware = trim_white_space(drive.firmware); !firmware.empty())
        rows.push_back(row("Firmware", std::string(firmware),
                           "The drive's own software. The maker's tool updates it; updates fix bugs."));
    if (drive.trim || drive.write_cache) {
        std::vector<std::string> features;
        if (drive.trim) features.push_back(fmt::format("TRIM {}", *drive.trim ? "on" : "off"));
        if (drive.write_cache) features.push_back(fmt::format("write cache {}", *drive.write_cache ? "on" : "off"));
        // At least one feature is present here, so value[0] exists. "write cache on" becomes
        // "Write cache on", while "TRIM" already starts in upper case.
        std::string value = join_texts(features, ", ");
        if (value[0] >= 'a' && value[0] <= 'z') value[0] = static_cast<char>(value[0] - 'a' + 'A');
        // Only TRIM off on an NVMe or SATA solid-state drive warns; TRIM off on a hard disk takes
        // the plain note.
        if (drive.trim && !*drive.trim && (drive.kind == DriveKind::Nvme || drive.kind == DriveKind::Ssd))
            rows.push_back(row("Features", value,
                               "TRIM keeps a solid-state drive fast. Windows turns it on by itself; something turned it "
                               "off.",
                               2));
        else
            rows.push_back(row("Features", value,
                               "TRIM keeps a solid-state drive fast; the write cache makes writing quicker."));
    }
    if (drive.temperature_c) {
        const float t = *drive.temperature_c;
        // 70 °C and up warns.
        if (t >= 70.0f)
            rows.push_back(row("Temperature", fmt::format("{:.0f} °C", t),
                               "Hot. Drives slow down above about 70 °C to protect themselves.", 2));
        else
            rows.push_back(row("Temperature", fmt::format("{:.0f} °C", t),
                               "Drives slow down above about 70 °C to protect themselves."));
    }
    return section;
}

PartSection network_section(const NetworkAdapter& adapter) {
    // Adapters of any other kind get the plain Network title and, when connected, a bare Connected
    // link row.
    const char* title = adapter.kind == AdapterKind::Wired  ? "Wired network"
                        : adapter.kind == AdapterKind::WiFi ? "Wi-Fi"
                                                            : "Network";
    PartSection section{title, adapter.description.empty() ? adapter.alias : adapter.description, {}};
    auto& rows = section.rows;
    const uint64_t speed = adapter.link_bits_per_second;
    if (!adapter.connected) {
        rows.push_back(row("Link", "Not connected", ""));
    } else if (adapter.kind == AdapterKind::Wired) {
        // A known speed from 1 bps up to 100 Mbps warns, while 1 Gbps takes the plain note.
        if (speed >= 1 && speed <= 100'000'000)
            rows.push_back(row("Link", link_speed_text(speed),
                               "The cable and the router agreed on 100 Mbps or less. Usually a worn cable or port is at "
                               "fault; most can do 1 Gbps.",
                               2));
        else  // 0: Windows does not know the speed, which is not a link that carries nothing
            rows.push_back(row("Link", speed == 0 ? "Not known" : link_speed_text(speed),
                               "The speed the cable and the router agreed on. Your internet may be slower than this."));
    } else if (adapter.kind == AdapterKind::WiFi) {
        std::vector<std::string> parts;
        if (adapter.wifi_standard) parts.push_back(*adapter.wifi_standard);
        if (adapter.band) parts.push_back(*adapter.band);
        if (speed != 0) parts.push_back(link_speed_text(speed));
        // When a Wi-Fi note is present, an empty part list reads "Not known".
        if (adapter.wifi_note)
            rows.push_back(row("Link", parts.empty() ? "Not known" : join_texts(parts, ", "), *adapter.wifi_note));
        else
            rows.push_back(row("Link", join_texts(parts, ", "),
                               "5 and 6 GHz are faster but reach less far than 2.4 GHz. The speed changes as you move."));
    } else {
        rows.push_back(row("Link", "Connected", ""));
    }
    // Signal is shown only for a connected Wi-Fi adapter. Below 50% it warns, so 49 warns and 50
    // reads Strong enough.
    if (adapter.connected && adapter.kind == AdapterKind::WiFi && adapter.signal_percent) {
        const uint32_t q = *adapter.signal_percent;
        if (q < 50)
            rows.push_back(row("Signal", fmt::format("{}%", q), "Weak. Moving closer to the router, or a wire, would help.", 2));
        else
            rows.push_back(row("Signal", fmt::format("{}%", q), "Strong enough."));
    }
    if (adapter.driver_date)
        rows.push_back(row("Driver", fmt::format("From {}", *adapter.driver_date), "The maker's website has the newest."));
    return section;
}

PartSection display_section(const DisplayInfo& display) {
    PartSection section{"Screen", display.name.empty() ? "Screen" : display.name, {}};
    auto& rows = section.rows;
    rows.push_back(row("Resolution", fmt::format("{} × {}", display.width, display.height), ""));
    // The higher rate is pointed out only when it beats the current one by more than 1 Hz: 59
    // against 60 gives the plain row, while 60 against 144 warns. A current rate of 0 gives no
    // row.
    if (display.max_refresh_hz > display.refresh_hz + 1)
        rows.push_back(row("Refresh rate", fmt::format("{} Hz, it can do {} Hz", display.refresh_hz, display.max_refresh_hz),
                           "The screen can refresh faster, which makes moving things smoother. Set it in Settings, "
                           "System, Display, Advanced display.",
                           2));
    else if (display.refresh_hz != 0)
        rows.push_back(row("Refresh rate", fmt::format("{} Hz", display.refresh_hz), "The highest this screen offers."));
    // On wins over supported; with neither there is no HDR row.
    if (display.hdr_on)
        rows.push_back(row("HDR", "On", "Brighter highlights and deeper colours where apps support it."));
    else if (display.hdr_supported)
        rows.push_back(row("HDR", "Off",
                           "The screen supports HDR. Turn it on in Settings, System, Display if you watch or play in "
                           "HDR."));
    return section;
}

PartSection battery_section(const BatteryInfo& battery) {
    PartSection section{"Battery", battery.name, {}};
    auto& rows = section.rows;
    // Both capacities must be non-zero. 42,000 mWh full of 50,000 designed gives "42 Wh of the 50
    // Wh it was made for (84%)", and anything under 80% warns.
    if (battery.design_capacity_mwh != 0 && battery.full_capacity_mwh != 0) {
        const auto full = static_cast<double>(battery.full_capacity_mwh);
        const auto design = static_cast<double>(battery.design_capacity_mwh);
        const uint32_t p = rounded_u32(full / design * 100);
        const std::string value =
            fmt::format("{:.0f} Wh of the {:.0f} Wh it was made for ({}%)", full / 1000, design / 1000, p);
        if (p < 80)
            rows.push_back(row("Holds", value, "Worn. Runs on battery are noticeably shorter than when it was new.", 2));
        else
            rows.push_back(row("Holds", value, "Batteries wear with use. Below about 80% you notice shorter runs."));
    }
    // Unknown or zero cycles give no row.
    if (battery.cycles && *battery.cycles != 0)
        rows.push_back(row("Charge cycles", std::to_string(*battery.cycles),
                           "Each full charge used counts as one. Most batteries are made for several hundred."));
    return section;
}

std::optional<PartSection> board_section(const HardwareInfo& info) {
    // Whatever is_placeholder rejects is left out, so a maker and a model that are both
    // placeholders give an empty text.
    const auto pair_text = [](const std::string& maker, const std::string& model) {
        std::vector<std::string> kept;
        if (!is_placeholder(maker)) kept.push_back(maker);
        if (!is_placeholder(model)) kept.push_back(model);
        return join_texts(kept, " ");
    };
    const std::string system = pair_text(info.system_maker, info.system_model);
    const std::string board = pair_text(info.board_maker, info.board_model);
    PartSection section;
    if (!board.empty())
        section.rows.push_back(row("Board", board,
                                   "The board everything plugs into. Its maker's site has its manual and firmware."));
    if (!info.firmware_version.empty())
        section.rows.push_back(row("Firmware",
                                   info.firmware_date.empty()
                                       ? info.firmware_version
                                       : fmt::format("{}, from {}", info.firmware_version, info.firmware_date),
                                   "Firmware updates fix bugs and add support for newer processors and memory."));
    // With no board text and no firmware version there is no section at all.
    if (section.rows.empty()) return std::nullopt;
    section.title = "Board and firmware";
    // The system's maker and model are preferred, but only when the system model itself is not a
    // placeholder; otherwise the board text is used, which may be empty.
    section.subtitle = !is_placeholder(info.system_model) && !system.empty() ? system : board;
    return section;
}

ChannelGuess memory_channel_guess(const std::vector<MemoryStick>& sticks) {
    // No sticks gives the default guess, and a single stick is single channel without reading any
    // label.
    if (sticks.empty()) return {};
    if (sticks.size() == 1) return {ChannelGuess::Kind::Single, 1};
    std::vector<char> letters;
    bool unnamed = false;
    for (const MemoryStick& stick : sticks) {
        // The bank label is tried first, then the slot label.
        char letter = channel_letter(stick.bank);
        if (letter == 0) letter = channel_letter(stick.slot);
        if (letter == 0) unnamed = true;
        else letters.push_back(letter);
    }
    // One unnamed stick is enough to fall back on sizes: two or four sticks of equal size count as
    // likely dual, and anything else keeps the default guess.
    if (unnamed) {
        const bool same_size = std::all_of(sticks.begin(), sticks.end(),
                                           [&](const MemoryStick& s) { return s.size_bytes == sticks[0].size_bytes; });
        if (same_size && (sticks.size() == 2 || sticks.size() == 4)) return {ChannelGuess::Kind::LikelyDual, 2};
        return {};
    }
    // Distinct letters count the channels: banks A and B give Channels with 2, and two sticks that
    // are both on A give SingleBySlotNames.
    std::sort(letters.begin(), letters.end());
    const auto n = static_cast<uint32_t>(std::unique(letters.begin(), letters.end()) - letters.begin());
    if (n == 1) return {ChannelGuess::Kind::SingleBySlotNames, 1};
    return {ChannelGuess::Kind::Channels, n};
}

PartSection memory_section(const HardwareInfo& info) {
    const auto& sticks = info.memory_sticks;
    uint64_t sum = 0;
    std::string kind;
    for (const MemoryStick& stick : sticks) {
        sum += stick.size_bytes;
        // The type shown is that of the first stick with a non-empty one; the other sticks' types
        // are not compared.
        if (kind.empty()) kind = stick.kind;
    }
    // The sticks' sum wins, and total_memory is used only when they add up to 0.
    const uint64_t amount = sum != 0 ? sum : info.total_memory;
    PartSection section{"Memory", kind.empty() ? capacity_text(amount) : fmt::format("{} of {}", capacity_text(amount), kind), {}};
    auto& rows = section.rows;
    // Usable warns only when the system sees more than 512 MiB (536,870,912 bytes) less than the
    // sticks hold: 16 GiB of sticks with 15.2 GiB usable warns, 15.8 GiB does not.
    if (sum != 0 && info.total_memory != 0 && info.total_memory + 536'870'912 < sum)
        rows.push_back(row("Usable", capacity_text(info.total_memory),
                           "Some of it is set aside, often for graphics built into the processor.", 2));
    if (!sticks.empty()) {
        std::vector<std::string> sizes;
        for (const MemoryStick& stick : sticks) sizes.push_back(capacity_text(stick.size_bytes));
        // Sizes are compared by their display text, so two sticks shown alike read "2 × <size>",
        // while unequal ones are joined with " + ".
        const bool all_equal = std::all_of(sizes.begin(), sizes.end(), [&](const std::string& s) { return s == sizes[0]; });
        const std::string sizes_text =
            sticks.size() > 1 && all_equal ? fmt::format("{} × {}", sticks.size(), sizes[0]) : join_texts(sizes, " + ");
        // The slot count is shown only when it is known and not below the stick count; filled
        // slots get the every-slot note.
        if (info.memory_slots && sticks.size() <= *info.memory_slots)
            rows.push_back(row("Sticks", fmt::format("{}, in {} of {} slots", sizes_text, sticks.size(), *info.memory_slots),
                               sticks.size() == *info.memory_slots
                                   ? every_slot_note
                                   : "There is room for more sticks. Matching the ones there keeps it simple."));
        else
            rows.push_back(row("Sticks", sizes_text, every_slot_note));

        const ChannelGuess guess = memory_channel_guess(sticks);
        switch (guess.kind) {
            case ChannelGuess::Kind::Single:
                rows.push_back(row("Channels", "Single channel",
                                   "Your memory runs single channel. A second matching stick would speed up games and "
                                   "memory-heavy work.",
                                   2));
                break;
            case ChannelGuess::Kind::SingleBySlotNames:
                rows.push_back(row("Channels", "Single channel, by the slot names",
                                   "The sticks share one channel. The board's manual names the slots that give two; "
                                   "moving one stick there doubles the speed.",
                                   2));
                break;
            case ChannelGuess::Kind::Channels:
                if (guess.channels == 2)
                    rows.push_back(row("Channels", "Dual channel",
                                       "Two channels move data twice as fast as one. This is how it should be."));
                else
                    rows.push_back(row("Channels", fmt::format("{} channels", guess.channels),
                                       "More channels move data faster."));
                break;
            case ChannelGuess::Kind::LikelyDual:
                rows.push_back(row("Channels", "Most likely dual channel",
                                   "The firmware does not name the channels, but matched sticks like these normally run "
                                   "on two."));
                break;
            case ChannelGuess::Kind::Unknown: break;
        }
    }
    // Rated and running are each the lowest non-zero value across the sticks; sticks reporting 0
    // are ignored.
    uint32_t rated = 0;
    uint32_t running = 0;
    for (const MemoryStick& stick : sticks) {
        if (stick.speed_mts != 0 && (rated == 0 || stick.speed_mts < rated)) rated = stick.speed_mts;
        if (stick.configured_mts != 0 && (running == 0 || stick.configured_mts < running)) running = stick.configured_mts;
    }
    if (rated != 0 && running != 0) {
        // Running more than 50 MT/s below the rating warns: rated 3,200 and running 2,133 warns,
        // rated 3,200 and running 3,200 does not.
        if (rated > running + 50)
            rows.push_back(row("Speed", fmt::format("{} MT/s, rated for {} MT/s", running, rated),
                               "It runs below its rated speed. Turning on XMP or EXPO in the firmware settings lets it "
                               "run at full speed.",
                               2));
        else
            rows.push_back(row("Speed", fmt::format("{} MT/s, rated for {} MT/s", running, rated),
                               "It runs at its rated speed."));
    } else if (rated != 0 || running != 0) {
        // With only one figure known, it is shown alone.
        rows.push_back(row("Speed", fmt::format("{} MT/s", rated != 0 ? rated : running), "How fast the memory moves data."));
    }
    std::vector<std::string> makers;
    for (const MemoryStick& stick : sticks)
        if (!is_placeholder(stick.maker)) makers.push_back(stick.maker);
    // Makers are compared by exact text after sorting and removing duplicates; two or more
    // distinct names warn.
    std::sort(makers.begin(), makers.end());
    makers.erase(std::unique(makers.begin(), makers.end()), makers.end());
    if (makers.size() >= 2)
        rows.push_back(row("Makers", join_texts(makers, ", "),
                           "Sticks from different makers usually work together, but matched sets are steadier.", 2));
    for (size_t i = 0; i < sticks.size(); ++i) {
        const MemoryStick& stick = sticks[i];
        // A placeholder slot name gives a label counted from 1, such as "Stick 1". The note
        // appears only on the first stick's row.
        const std::string label =
            is_placeholder(stick.slot) ? fmt::format("Stick {}", i + 1) : std::string(trim_white_space(stick.slot));
        std::vector<std::string> names;
        for (const std::string* text : {&stick.maker, &stick.part_number}) {
            const std::string trimmed(trim_white_space(*text));
            if (!is_placeholder(trimmed)) names.push_back(trimmed);
        }
        std::vector<std::string> parts;
        if (!names.empty()) parts.push_back(join_texts(names, " "));
        parts.push_back(capacity_text(stick.size_bytes));
        if (stick.rank)
            parts.push_back(*stick.rank == 1   ? "single rank"
                            : *stick.rank == 2 ? "dual rank"
                                               : fmt::format("{} ranks", *stick.rank));
        rows.push_back(row(label, join_texts(parts, ", "),
                           i == 0 ? "Who made each stick and its part number, for buying a matching one." : ""));
    }
    return section;
}

std::vector<const NetworkAdapter*> shown_network_adapters(const std::vector<NetworkAdapter>& adapters) {
    // Other-kind adapters are never shown. When any adapter in the list is connected, Other ones
    // included, only connected adapters remain; otherwise every non-Other adapter is kept, in list
    // order.
    const bool any_connected =
        std::any_of(adapters.begin(), adapters.end(), [](const NetworkAdapter& a) { return a.connected; });
    std::vector<const NetworkAdapter*> shown;
    for (const NetworkAdapter& adapter : adapters) {
        if (adapter.kind == AdapterKind::Other) continue;
        if (any_connected && !adapter.connected) continue;
        shown.push_back(&adapter);
    }
    return shown;
}

std::vector<PartSection> hardware_part_sections(const HardwareInfo& info, bool sensor_modules) {
    // Sections come in a fixed order: processor, memory, cards, drives, shown adapters, screens,
    // batteries, then the board.
    std::vector<PartSection> sections;
    if (info.processor) sections.push_back(processor_section(*info.processor, sensor_modules));
    if (!info.memory_sticks.empty() || info.total_memory != 0) sections.push_back(memory_section(info));
    for (const GraphicsCard& card : info.graphics) sections.push_back(graphics_section(card));
    // Drives use drive_section's default arguments, so no measurement is weighed.
    for (const DriveInfo& drive : info.drives) sections.push_back(drive_section(drive));
    for (const NetworkAdapter* adapter : shown_network_adapters(info.network_adapters))
        sections.push_back(network_section(*adapter));
    for (const DisplayInfo& display : info.displays) sections.push_back(display_section(display));
    for (const BatteryInfo& battery : info.batteries) sections.push_back(battery_section(battery));
    if (auto board = board_section(info)) sections.push_back(std::move(*board));
    return sections;
}

std::string hardware_summary_line(const HardwareInfo& info) {
    std::vector<std::string> parts;
    if (info.processor) {
        // The core count is the sum of both kinds; 0 leaves the processor out.
        const uint32_t cores = info.processor->performance_cores + info.processor->efficient_cores;
        if (cores != 0) parts.push_back(fmt::format("{} {}-core processor", article_for(cores), cores));
    }
    uint64_t memory = 0;
    for (const MemoryStick& stick : info.memory_sticks) memory += stick.size_bytes;
    // The sticks' sum wins over the reported total, as in memory_section.
    if (memory == 0) memory = info.total_memory;
    if (memory != 0) parts.push_back(fmt::format("{} of memory", capacity_text(memory)));
    if (!info.graphics.empty()) {
        // The named card is the first with 256 MiB or more of its own memory, or else the first
        // one listed.
        const auto big = std::find_if(info.graphics.begin(), info.graphics.end(),
                                      [](const GraphicsCard& c) { return c.dedicated_bytes >= 268'435'456; });
        parts.push_back(big != info.graphics.end() ? big->name : info.graphics.front().name);
    }
    if (info.drives.size() == 1) parts.emplace_back("one drive");
    else if (info.drives.size() > 1) parts.push_back(fmt::format("{} drives", info.drives.size()));
    if (parts.empty()) return {};
    // One part reads "This PC has A."; several join all but the last with commas and put "and"
    // before the last, as in "This PC has A, B and C."
    if (parts.size() == 1) return fmt::format("This PC has {}.", parts[0]);
    const std::string last = parts.back();
    parts.pop_back();
    return fmt::format("This PC has {} and {}.", join_texts(parts, ", "), last);
}
