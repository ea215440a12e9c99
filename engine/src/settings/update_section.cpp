#include "settings/update_section.h"

#include <fmt/format.h>

#include <vector>

#include "base/unicode.h"

namespace {

std::string reason(const UpdateError& error) {
    switch (error.kind) {
        case UpdateErrorKind::NotInstalled: return "this copy was not installed by Varnoke's installer";
        case UpdateErrorKind::NotFound: return "the list of versions is not there yet";
        case UpdateErrorKind::NoConnection: return "no connection";
        case UpdateErrorKind::AskedToWait: return "the site asked Varnoke to wait";
        case UpdateErrorKind::NoAnswer: return "no answer in time";
        case UpdateErrorKind::Mismatch: return "the download did not match the list of versions, so it was not used";
        case UpdateErrorKind::Unreadable: return "the answer could not be read";
        case UpdateErrorKind::TestInstall: return "this is a test install, so nothing is put in place";
        case UpdateErrorKind::NotAsUser:
            return "Windows could not start the updater with your own rights, and Varnoke never runs it as "
                   "administrator";
        case UpdateErrorKind::UpdaterRefused:
            return "the updater found itself with administrator rights that your desktop does not have, so it did "
                   "nothing; start Varnoke without them to update";
        case UpdateErrorKind::Other: break;
    }
    std::string_view message = error.message;
    while (message.ends_with('.')) message.remove_suffix(1);
    return std::string(message);
}

void replace_all(std::string& text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

// "[label](target)" becomes "label"; a "[" of another shape stays.
std::string strip_links(std::string_view line) {
    std::string out;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t open = line.find('[', pos);
        if (open == std::string_view::npos) break;
        const size_t middle = line.find("](", open + 1);
        const size_t close = middle == std::string_view::npos ? middle : line.find(')', middle + 2);
        if (close == std::string_view::npos) {
            out.append(line.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        out.append(line.substr(pos, open - pos));
        out.append(line.substr(open + 1, middle - open - 1));
        pos = close + 1;
    }
    out.append(line.substr(std::min(pos, line.size())));
    return out;
}

}  // namespace

std::string update_status_text(const UpdateState& s, std::string_view installed_version, UpdatesMode mode) {
    switch (s.kind) {
        case UpdateStateKind::Unavailable: return "Updates work in the installed Varnoke.";
        case UpdateStateKind::Idle:
            return mode == UpdatesMode::Never ? "Varnoke does not look by itself. The button below looks once."
                                              : "Varnoke looks two minutes after it starts, then every 12 hours.";
        case UpdateStateKind::Looking: return "Looking for a new version.";
        case UpdateStateKind::UpToDate:
            return fmt::format("Varnoke {} is up to date. Last look at {}.", installed_version, s.time);
        case UpdateStateKind::Skipped:
            return fmt::format("Varnoke {} is out. You chose to skip it. Last look at {}.", s.version, s.time);
        case UpdateStateKind::Offered:
            return fmt::format("Varnoke {} is ready. The offer is at the top of this page.", s.version);
        case UpdateStateKind::Deferred:
            return fmt::format("Varnoke {} is ready. Varnoke asks again at its next look.", s.version);
        case UpdateStateKind::DownloadingQuietly:
            return fmt::format("Downloading Varnoke {} in the background.", s.version);
        case UpdateStateKind::Staged:
            return fmt::format("Varnoke {} is downloaded. It will be in use after the next start.", s.version);
        case UpdateStateKind::DownloadingToRestart:
            return fmt::format("Downloading Varnoke {}. Varnoke restarts when it is done.", s.version);
        case UpdateStateKind::Failed: break;
    }
    std::string what = "Could not look for updates";
    if (s.step == UpdateStep::Download) what = fmt::format("Could not download Varnoke {}", s.version);
    if (s.step == UpdateStep::PutInPlace) what = fmt::format("Could not put Varnoke {} in place", s.version);
    const char* retry = mode == UpdatesMode::Never ? "" : " Varnoke tries again at its next look.";
    return fmt::format("{} at {}: {}.{}", what, s.time, reason(s.error), retry);
}

std::string update_look_note(std::string_view feed) {
    const Feed kind = classify_feed(feed);
    switch (kind.kind) {
        case FeedKind::GitHub:
            return "Each look asks GitHub for the list of Varnoke's versions and sends nothing else: not the version "
                   "you have, no number for this PC. GitHub sees the internet address, as any website does.";
        case FeedKind::Url:
            return fmt::format(
                "Each look asks {} for the list of Varnoke's versions, with the version you have and Varnoke's name. "
                "Nothing else is sent. The site sees the internet address, as any website does.",
                kind.host);
        case FeedKind::Folder: break;
    }
    return fmt::format("Each look reads the list of versions in {}. Nothing goes online.", trim_white_space(feed));
}

std::string release_notes_text(std::string_view notes) {
    std::vector<std::string> out;
    while (true) {
        const size_t lf = notes.find('\n');
        std::string_view raw = notes.substr(0, lf);
        if (lf != std::string_view::npos && raw.ends_with('\r')) raw.remove_suffix(1);
        const std::string_view line = trim_white_space(raw);
        std::string text;
        if (line.starts_with("- ") || line.starts_with("* ") || line.starts_with("+ ")) {
            text = "\u2022 " + strip_links(line.substr(2));
        } else {
            const std::string_view heading = line.substr(std::min(line.find_first_not_of('#'), line.size()));
            text = strip_links(trim_white_space(heading));
        }
        replace_all(text, "**");
        replace_all(text, "__");
        replace_all(text, "`");
        // A line that is empty, or left empty by its marks, counts as blank: runs of blanks
        // collapse to one and none leads.
        if (!text.empty()) out.push_back(std::move(text));
        else if (!out.empty() && !out.back().empty()) out.emplace_back();
        if (lf == std::string_view::npos) break;
        notes.remove_prefix(lf + 1);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) joined += '\n';
        joined += out[i];
    }
    return joined;
}

std::string release_notes_link(std::string_view notes) {
    // The link as the plain-text lines read it: from the first "[" to the first "](" after it
    // and the first ")" after that. When that "[" opens none, no later one does.
    const size_t open = notes.find('[');
    const size_t middle = open == std::string_view::npos ? open : notes.find("](", open + 1);
    const size_t close = middle == std::string_view::npos ? middle : notes.find(')', middle + 2);
    if (close == std::string_view::npos) return {};
    const std::string_view target = notes.substr(middle + 2, close - middle - 2);
    static constexpr std::string_view scheme = "https://";
    if (target.size() <= scheme.size() || ascii_lower(target.substr(0, scheme.size())) != scheme) return {};
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return {};
    const char host = target[scheme.size()];
    if (host == '/' || host == '?' || host == '#' || host == '@') return {};
    return std::string(target);
}

UpdateSection update_section_model(const UpdateFields& f, UpdatesMode mode) {
    const UpdateState& s = f.state;
    UpdateSection m;
    const bool offered = s.kind == UpdateStateKind::Offered;
    const bool staged = s.kind == UpdateStateKind::Staged;
    const bool restarting = s.kind == UpdateStateKind::DownloadingToRestart;
    if (offered || staged || restarting) m.update_badge = "Update";
    if (offered || restarting) m.update_note = "Update ready";
    if (staged) m.update_note = "Update on next start";
    m.updates_mode = mode == UpdatesMode::Auto ? 0 : mode == UpdatesMode::Never ? 2 : 1;
    m.update_status = update_status_text(s, f.installed_version, mode);
    m.update_look_note = update_look_note(f.config.feed);
    m.look_now_enabled = !f.step_running && s.kind != UpdateStateKind::Unavailable;
    m.updates_available = s.kind != UpdateStateKind::Unavailable;
    m.update_prompt_shown = offered || staged || restarting;
    if (offered) {
        m.update_prompt_title = fmt::format("Varnoke {} is ready.", s.version);
        m.update_prompt_body = fmt::format(
            "You have {}. Install and restart downloads it, closes Varnoke and opens the new version.",
            f.installed_version);
    } else if (staged) {
        m.update_prompt_title = fmt::format("Varnoke {} will be in use after the next start.", s.version);
        m.update_prompt_body =
            "It is downloaded. Restart now to use it at once, or carry on: nothing changes until Varnoke next starts.";
        m.update_prompt_kind = 1;
    } else if (restarting) {
        m.update_prompt_title = fmt::format("Varnoke {} is downloading.", s.version);
        m.update_prompt_body = "Varnoke closes and opens the new version when it is done.";
        m.update_prompt_kind = 2;
    }
    if (m.update_prompt_shown && !trim_white_space(s.notes).empty()) {
        m.update_notes_heading = fmt::format("What is new in {}", s.version);
        m.release_notes = release_notes_text(s.notes);
        m.release_notes_link = release_notes_link(s.notes);
    }
    m.update_idle = s.kind != UpdateStateKind::DownloadingQuietly && s.kind != UpdateStateKind::DownloadingToRestart;
    return m;
}
