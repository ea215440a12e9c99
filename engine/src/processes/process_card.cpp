/*
 * Builds the detail card for one process, or for a whole line of grouped processes. A card holds a
 * title, a description, a verdict and sentence on ending it, notes, and fact rows. process_card
 * picks the ending effect from, in order, the process being critical, its browser role, a service
 * host's services, and finally ending_effect, which weighs the library card against what the
 * process shows. line_card does the same for a line, while the "::services" and "::windows" lines
 * get fixed text. file_fact_rows and list_text build the rows both card builders share.
 */
#include "processes/process_card.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "processes/naming.h"
#include "processes/services.h"

namespace {

// What ending a process the system cannot run without does. Whether Linux restarts the PC then is
// up to its settings.
std::string critical_effect(OwnSystem system) {
    // Every system other than Linux gets the Windows sentence.
    return system == OwnSystem::Linux ? "Linux cannot run without it: the PC stops with an error."
                                      : "Windows stops with an error and the PC restarts.";
}

// Shown as the notes whenever no card is found.
constexpr std::string_view no_notes = "No notes on this program yet. The facts here come from the file itself.";

// What ending a browser's sub-process does, by its role.
std::optional<EndingEffect> role_effect(SubProcessRole role) {
    // None gives no effect, so process_card moves on to its service-host and general rules.
    switch (role) {
        case SubProcessRole::Tab:
            return EndingEffect{EndVerdict::Safe,
                                "The page goes blank. Reload it to get it back. Tabs of the same site can go with it."};
        case SubProcessRole::Page:
            return EndingEffect{EndVerdict::Care,
                                "That part of the app goes blank. The app may reload it, or need a restart."};
        case SubProcessRole::Extension:
            return EndingEffect{EndVerdict::Safe, "The extension stops until the browser starts it again."};
        case SubProcessRole::Graphics:
            return EndingEffect{EndVerdict::Safe, "The app's windows flicker while it starts a new one."};
        case SubProcessRole::Network:
            return EndingEffect{EndVerdict::Care,
                                "Downloads and loading pages stop for a moment. The app starts a new one."};
        case SubProcessRole::Audio:
            return EndingEffect{EndVerdict::Safe, "Sound from the app cuts out, then comes back."};
        case SubProcessRole::Storage:
            return EndingEffect{EndVerdict::Care,
                                "The app starts a new one. Something being saved at that moment can be lost."};
        case SubProcessRole::CrashReporter:
            return EndingEffect{EndVerdict::Safe,
                                "Nothing you would notice. The app's crashes go unreported until it restarts."};
        case SubProcessRole::Helper:
            return EndingEffect{EndVerdict::Care, "Part of the app stops. The app may start it again, or need a restart."};
        case SubProcessRole::None: break;
    }
    return std::nullopt;
}

// The two special lines are recognised by their reserved keys alone.
bool is_special_line(const AppGroup& line) { return line.key == "::services" || line.key == "::windows"; }

// "1 service", "0 services", "37 services".
std::string count_text(size_t count, std::string_view one, std::string_view many) {
    // Only a count of exactly one takes the singular; zero is plural.
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

// "Started": the start time as the clock words it, when it has one.
void add_started(std::vector<FactRow>& rows, uint64_t start_time, const LocalClock& clock) {
    // A start time of zero means none is known. An unset local_time function also adds no row.
    if (start_time == 0 || !clock.local_time) return;
    // A time the clock cannot convert is left out.
    if (const std::optional<LocalTime> local = clock.local_time(start_time))
        rows.push_back({"Started", when_text(*local, clock.today)});
}

ProcessCard special_line_card(const AppGroup& line) {
    ProcessCard card;
    card.title = line.name;
    card.what = line.description;
    if (line.key == "::services") {
        size_t services = 0;
        // Adds up every host's services, so three hosts running 4, 1 and 2 give "7 services in 3
        // hosts".
        for (const ProcessInfo& m : line.members) services += m.services.size();
        card.notes =
            "Each line inside is a host that runs one or more services: sound, updates, the network, printing and "
            "many more. Windows starts them when something needs them and stops many of them by itself.";
        card.if_ended = "The services inside stop. Some start again by themselves, a few take Windows down with them.";
        card.end = EndVerdict::Care;
        card.facts.push_back({"Inside", count_text(services, "service", "services") + " in " +
                                            count_text(line.members.size(), "host", "hosts")});
    } else {
        card.notes =
            "The processes Windows cannot run without. They start before you sign in and stay until the PC shuts "
            "down. Open the list to read about each one.";
        card.if_ended = "Ending one of these stops Windows with an error, signs you out, or restarts the PC.";
        card.end = EndVerdict::Never;
        card.facts.push_back({"Inside", count_text(line.members.size(), "process", "processes")});
    }
    return card;
}

}  // namespace

ProcessCard process_card(const AppGroup& line, const ProcessInfo& process, const CardLibrary& cards,
                         SignatureState state, const SignatureCheck& check, const LocalClock& clock,
                         OwnSystem system) {
    // A process without facts is read through one shared empty set, so the code below needs no
    // null checks.
    static const ProcessFacts no_facts;
    const ProcessFacts& facts = process.facts ? *process.facts : no_facts;
    const Card* card = find_card(cards, facts.name);
    const SubProcessRole role =
        facts.command_line ? browser_process_role(facts.name, *facts.command_line) : SubProcessRole::None;
    const bool svchost = is_service_host(facts.name);
    const bool special = is_special_line(line);
    // True when the process is the line's own executable (matched case-insensitively), so it is
    // the app itself rather than a part of it.
    const bool same_file = line.facts && ascii_iequals(line.facts->name, facts.name);

    EndingEffect effect;
    // Critical outranks every other rule. The card's own "Never" sentence is used, except for
    // service hosts, which always get the generic critical sentence.
    if (facts.critical) {
        if (!svchost && card && card->end == EndVerdict::Never && !card->if_ended.empty())
            effect = {EndVerdict::Never, card->if_ended};
        else
            effect = {EndVerdict::Never, critical_effect(system)};
    } else if (std::optional<EndingEffect> by_role = role_effect(role)) {
        // A browser child's role comes next, ahead of any card.
        effect = std::move(*by_role);
    } else if (svchost && !process.services.empty()) {
        // A service host that runs services is judged by them, with the singular or plural
        // sentence chosen by their count.
        effect = {EndVerdict::Care, process.services.size() == 1
                                        ? "The service stops. Windows starts some services again by itself."
                                        : "The services inside it stop. Windows starts some of them again by itself."};
    } else {
        EffectContext context;
        context.system = system;
        // The "Part of" wording is used only for a true member of a multi-process line: not its
        // main file, and not a special line.
        if (!same_file && !special && line.members.size() >= 2) context.part_of = line.name;
        context.has_windows = !process.window_titles.empty();
        context.has_services = !process.services.empty();
        context.windows_part = line.kind == AppKind::Windows;
        // critical is passed as false because critical processes were settled above.
        effect = ending_effect(card, false, context);
    }

    ProcessCard result;
    result.end = effect.end;
    result.if_ended = std::move(effect.if_ended);
    result.title = process.name;
    // The process's own detail, such as "Run by Python.", outranks the card's general text.
    result.what = !process.detail.empty() ? process.detail : card ? card->what : std::string();
    // A sub-process with a role gets no notes, because a card's notes describe the whole program.
    if (role == SubProcessRole::None) result.notes = card ? card->more : std::string(no_notes);

    file_fact_rows(result.facts, facts, process.name, card != nullptr, state, check, system);
    add_started(result.facts, process.start_time, clock);
    if (!special && line.members.size() > 1) result.facts.push_back({"Part of", line.name});
    if (process.window_titles.size() > 1) result.facts.push_back({"Open windows", list_text(process.window_titles)});
    const std::vector<std::string> services = service_base_names(process.services);
    // A single service named the same as the process would repeat the title, so it is listed only
    // when it adds something.
    if (services.size() >= 2 || (services.size() == 1 && services[0] != process.name))
        result.facts.push_back({"Services", list_text(services)});
    return result;
}

ProcessCard line_card(const AppGroup& line, const CardLibrary& cards, SignatureState state,
                      const SignatureCheck& check, const LocalClock& clock, OwnSystem system) {
    // Special lines ignore cards, the clock and the signature.
    if (is_special_line(line)) return special_line_card(line);

    const Card* card = line.facts ? find_card(cards, line.facts->name) : nullptr;
    EffectContext context;
    context.system = system;
    // An Apps line is treated as having windows, whatever its members show.
    context.has_windows = line.kind == AppKind::Apps;
    // Services count only for a single-member line; a multi-member line lists none.
    context.has_services = line.members.size() == 1 && !line.members[0].services.empty();
    context.windows_part = line.kind == AppKind::Windows;
    // Criticality comes from the line's own file facts, and a line without facts is not critical.
    EndingEffect effect = ending_effect(card, line.facts && line.facts->critical, context);

    ProcessCard result;
    result.end = effect.end;
    result.if_ended = std::move(effect.if_ended);
    result.title = line.name;
    result.what = line.description;
    result.notes = card ? card->more : std::string(no_notes);

    if (line.facts) file_fact_rows(result.facts, *line.facts, line.name, card != nullptr, state, check, system);
    add_started(result.facts, line.start_time, clock);
    if (line.members.size() > 1) result.facts.push_back({"Made of", fmt::format("{} processes", line.members.size())});
    std::vector<std::string> titles;
    // Window titles are gathered from every member, in member order.
    for (const ProcessInfo& m : line.members) titles.insert(titles.end(), m.window_titles.begin(), m.window_titles.end());
    if (!titles.empty()) result.facts.push_back({"Open windows", list_text(titles)});
    if (line.members.size() == 1) {
        const std::vector<std::string> services = service_base_names(line.members[0].services);
        if (!services.empty()) result.facts.push_back({"Services", list_text(services)});
    }
    return result;
}

EndingEffect ending_effect(const Card* card, bool critical, const EffectContext& context) {
    // For a critical process the card's sentence is used only when the card itself says Never;
    // otherwise the generic sentence is used. Either way the verdict is Never.
    if (card && critical) {
        if (card->end == EndVerdict::Never && !card->if_ended.empty()) return {EndVerdict::Never, card->if_ended};
        return {EndVerdict::Never, critical_effect(context.system)};
    }
    // A card whose verdict is anything but Unknown decides both the verdict and the sentence, even
    // when its sentence is empty.
    if (card && card->end != EndVerdict::Unknown) return {card->end, card->if_ended};
    // The context rules below run in order and the first that holds wins, so a process with a
    // window and services gets the window sentence.
    if (critical) return {EndVerdict::Never, critical_effect(context.system)};
    if (context.has_windows) return {EndVerdict::Care, "It closes. Anything not saved in it is lost."};
    if (context.has_services)
        return {EndVerdict::Care, "The service stops. Whatever relies on it stops working until it starts again."};
    if (context.part_of)
        return {EndVerdict::Care, "Part of " + *context.part_of + " stops. The app may start it again, or need a restart."};
    if (context.windows_part)
        return {EndVerdict::Care,
                "It is part of Windows. Windows may start it again, or something stops working until you sign in again."};
    // The verdict stays Unknown only when nothing is known.
    return {EndVerdict::Unknown, "Whatever it does in the background stops."};
}

void file_fact_rows(std::vector<FactRow>& rows, const ProcessFacts& facts, std::string_view shown_name,
                    bool card_found, SignatureState state, const SignatureCheck& check, OwnSystem system) {
    const std::string_view company = facts.company ? trim_white_space(*facts.company) : std::string_view();
    // The company is trimmed and a blank one counts as none. A known path with no company gives
    // "does not say"; with no path there is no Publisher row at all.
    if (!company.empty())
        rows.push_back({"Publisher", std::string(company)});
    else if (facts.image_path)
        rows.push_back({"Publisher", "The file does not say."});

    // A Signature row appears only while checking or once done; other states add none.
    if (state == SignatureState::Done)
        rows.push_back({"Signature", signature_sentence(check, system)});
    else if (state == SignatureState::Checking)
        rows.push_back({"Signature", "Checking."});

    rows.push_back({"File", facts.name});

    if (facts.image_path) {
        const std::string& path = *facts.image_path;
        const size_t last = path.find_last_of("\\/");
        // The folder is everything before the last separator. With no separator, or only a leading
        // one as in "/init", the whole path is shown.
        rows.push_back({"Folder", last == std::string::npos || last == 0 ? path : path.substr(0, last)});
    } else if (ascii_iends_with(facts.name, ".exe")) {
        // An .exe with no readable path gets a sentence saying why the folder is hidden.
        rows.push_back({"Folder", system == OwnSystem::Linux ? "Without root's rights, Linux hides this."
                                                             : "Windows only shows this to administrators."});
    }

    // The creation date comes only from a finished check that found one, written as day, month
    // name and year.
    if (state == SignatureState::Done && check.created) {
        const LocalTime& created = *check.created;
        rows.push_back({"File created", fmt::format("{} {} {}", created.day, month_name(created.month), created.year)});
    }

    // With a card, the card already names the program. The file's description is added only
    // without one, and only when it differs from the shown name.
    if (!card_found && facts.description) {
        const std::string_view description = trim_white_space(*facts.description);
        if (!description.empty() && !ascii_iequals(description, shown_name))
            rows.push_back({"Description", std::string(description)});
    }
}

std::string list_text(const std::vector<std::string>& items) {
    std::string text;
    // Up to six items, one per line. Nine items give six lines and then "and 3 more", and an empty
    // list gives "".
    for (size_t i = 0; i < items.size() && i < 6; ++i) {
        if (i > 0) text += '\n';
        text += items[i];
    }
    if (items.size() > 6) text += fmt::format("\nand {} more", items.size() - 6);
    return text;
}
