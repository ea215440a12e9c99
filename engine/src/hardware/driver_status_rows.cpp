/*
 * Builds the expert view's (label, value) rows from the latest hardware sample. A copy without
 * modules, or one with no sample yet, gets a single row. Otherwise there is a driver row, and the
 * processor-module and board-chip rows follow only when the driver is Ready, so the result has
 * either one row or three.
 */
#include "hardware/driver_status_rows.h"

#include <fmt/format.h>

#include "hardware/part_sections.h"

std::vector<std::pair<std::string, std::string>> driver_status_rows(const std::optional<HardwareSample>& sample,
                                                                    const std::optional<std::string>& version,
                                                                    bool modules) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!modules) {
        // pop_back drops the text's last character, so no_sensor_modules_text must not be empty.
        std::string text = no_sensor_modules_text;
        text.pop_back();  // the pane ends each row with its own full stop
        rows.emplace_back("Sensors", std::move(text));
        return rows;
    }
    if (!sample) {
        rows.emplace_back("Sensor driver", "Not looked for yet");
        return rows;
    }
    const DriverStatus& driver = sample->driver;
    std::string state;
    switch (driver.kind) {
        case DriverStatus::Kind::Unknown: state = "Not looked for yet"; break;
        case DriverStatus::Kind::NotInstalled: state = "PawnIO is not installed"; break;
        case DriverStatus::Kind::NeedsAdmin:
            state = "PawnIO is installed; Windows lets Varnoke use it only with administrator rights";
            break;
        case DriverStatus::Kind::Ready:
            // Ready also shows the library version, or "version not known" when none was read,
            // together with the modules release this program carries.
            state = fmt::format("PawnIO, its library {}, modules release {}", version.value_or("version not known"),
                                driver_modules_release);
            break;
        case DriverStatus::Kind::Refused: state = "PawnIO is installed but did not answer: " + driver.reason; break;
    }
    rows.emplace_back("Sensor driver", std::move(state));
    // Module and chip states appear only once the driver answers; any other state ends the list at
    // one row.
    if (driver.kind != DriverStatus::Kind::Ready) return rows;

    const ModuleStatus& module = sample->cpu_module;
    std::string processor;
    switch (module.kind) {
        case ModuleStatus::Kind::NotTried: processor = "Not tried"; break;
        case ModuleStatus::Kind::Ready: processor = module.text; break;
        case ModuleStatus::Kind::NotCovered: processor = "None covers this processor"; break;
        case ModuleStatus::Kind::Failed: processor = "Did not load: " + module.text; break;
    }
    rows.emplace_back("Processor module", std::move(processor));

    const SuperIoStatus& chip = sample->superio;
    std::string board;
    switch (chip.kind) {
        case SuperIoStatus::Kind::NotTried: board = "Not read"; break;
        case SuperIoStatus::Kind::NoChip: board = "None that Varnoke knows answered"; break;
        case SuperIoStatus::Kind::UnknownChip:
            // The ID is printed as four upper-case hex digits, so 54314 shows as D42A.
            board = fmt::format("ID {:04X}, not one Varnoke reads yet", chip.chip_id);
            break;
        case SuperIoStatus::Kind::Found: board = chip.text + ", through LpcIO"; break;
        case SuperIoStatus::Kind::Failed: board = "Did not answer: " + chip.text; break;
    }
    rows.emplace_back("Board chip", std::move(board));
    return rows;
}
