#include "settings/merged_save.h"

#include <thread>

#include <fmt/format.h>

namespace {

Result<FileLook> look_at(const std::string& path, uint64_t largest) {
    const Result<FileStamp> stamp = file_stamp(path);
    Result<std::optional<std::string>> text = read_file_if_present(path, largest);
    if (!text) return text.error();
    FileLook look;
    look.text = std::move(*text);
    if (look.text && stamp) look.stamp = *stamp;
    return look;
}

// The sentence of a file that kept changing while Varnoke read or saved it.
std::string kept_changing_sentence(const std::string& path, bool saving) {
    return saving ? fmt::format("Could not save {}: another program kept changing it, so it is left as it is.", path)
                  : fmt::format("Could not read {}: another program kept changing it.", path);
}

}  // namespace

bool looks_settled(const FileLook& earlier, const FileLook& later, bool last) {
    if (!(earlier == later)) return false;
    if (last || !later.text) return true;
    return !later.text->empty() && later.text->back() == '\n';
}

Result<FileLook> read_steadily(const std::string& path, uint64_t largest, SteadyReadFailure* failure,
                               const KnownLook& known) {
    const auto failed = [&](Error error, bool kept_changing) {
        if (failure) *failure = {kept_changing, error};
        return error;
    };
    Result<FileLook> earlier = look_at(path, largest);
    if (!earlier) return failed(earlier.error(), false);
    if (known && known(*earlier)) return earlier;
    for (int read = 2; read <= steady_read_tries; ++read) {
        std::this_thread::sleep_for(steady_read_pause);
        Result<FileLook> later = look_at(path, largest);
        if (!later) return failed(later.error(), false);
        if (looks_settled(*earlier, *later, read == steady_read_tries)) return later;
        earlier = std::move(later);
    }
    return failed(Error{kept_changing_sentence(path, false), 0}, true);
}

MergedSave save_merged(const std::string& path, uint64_t largest, int lock_attempts, const MergeOver& merge,
                       const KnownLook& known) {
    MergedSave save;
    const auto stop = [&](MergedSave::Step step, Error error) {
        save.step = step;
        save.error = std::move(error);
        return save;
    };
    // Another copy of the program on the same folder saves under the same lock.
    const Result<FileLock> lock =
        take_lock_file(sibling_with_extension(path, ".lock"), lock_attempts, std::chrono::milliseconds(50));
    if (!lock) return stop(MergedSave::LockRefused, lock.error());
    for (int merged = 0; merged < merge_tries; ++merged) {
        SteadyReadFailure failure;
        Result<FileLook> now = read_steadily(path, largest, &failure, known);
        if (!now && failure.kept_changing)
            return stop(MergedSave::KeptChanging, Error{kept_changing_sentence(path, true), 0});
        if (!now) return stop(MergedSave::Unread, failure.error);
        save.over = std::move(*now);
        save.text = merge(save.over);
        if (!save.text) {
            save.stamp = save.over.stamp;
            return save;
        }
        // Refused with the bound's own sentence, writing nothing.
        if (save.text->size() > largest)
            return stop(MergedSave::WriteFailed, write_file_within(path, *save.text, largest).error());
        // The editor's write or rename that came after the read shows here, just before the
        // rename: the text is merged again over what it wrote.
        // Its stamp is looked at once more after the bytes, so that what may still come between
        // the check and the rename is as short as can be.
        BeforeRename check{[&](const std::string& file) {
            const Result<FileLook> again = look_at(file, largest);
            if (!again || !(*again == save.over)) return false;
            const Result<FileStamp> stamp = file_stamp(file);
            return stamp ? save.over.stamp == *stamp : !save.over.stamp;
        }};
        if (const Result<void> written = write_file_atomically_checked(path, *save.text, check); !written)
            return stop(MergedSave::WriteFailed, written.error());
        if (!check.withdrawn) {
            const Result<FileStamp> stamp = file_stamp(path);
            if (stamp) save.stamp = *stamp;
            return save;
        }
    }
    return stop(MergedSave::KeptChanging, Error{kept_changing_sentence(path, true), 0});
}
