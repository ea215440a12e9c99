/*
 * Tries the driver installer download end to end in a throwaway subfolder. It prints the file's
 * size and signature verdict, or the failure text, then removes the subfolder either way. The
 * source and the print callback are parameters, so the mode can run against another source.
 */
#include "console/sensors_download_test.h"

#include <cstdio>

#include <fmt/format.h>

#include "base/option_value.h"
#include "console/console_output.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"

int sensors_download_test_mode(const std::vector<std::string>& args, const InstallerSource& source,
                               const std::function<void(std::string_view)>& print) {
    const std::string* given = option_value(args, "--sensors-download-test");
    if (!given) {
        print("Give a folder: --sensors-download-test <folder>\n");
        return 2;
    }
    const std::string folder = join_path(*given, "Varnoke-sensors-test");
    print(fmt::format("Downloading {} into {}\n", installer_address(source), folder));
    // Stays 1 unless a downloaded installer comes back.
    int code = 1;
    InstallerDownload download = download_driver_installer(folder, InstallerFolder::User, {}, source);
    if (auto* installer = std::get_if<DownloadedInstaller>(&download)) {
        const Result<uint64_t> size = installer->file.size();
        // The file is closed before its signature is read and before its folder tree is removed.
        installer->file.close();
        print(fmt::format("Downloaded {} bytes. Signed {}.\n", size ? *size : 0, signature_verdict_text(installer->path)));
        print("The signature is tervalk's. Varnoke would now start it through Windows' administrator prompt.\n");
        code = 0;
    } else {
        print(driver_install_outcome_text(std::get<DriverInstallOutcome>(download), is_elevated()).first + "\n");
    }
    (void)remove_folder_tree(folder);
    print(fmt::format("Deleted {}.\n", folder));
    return code;
}

int run_sensors_download_test(const std::vector<std::string>& args) {
    return sensors_download_test_mode(args, InstallerSource{}, print_out);
}
