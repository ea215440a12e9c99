// Which drive letters stand for another host or a device, from what Windows says of them. Wine
// reads only local drives as such and makes no network drives, so the decision is held to a table.
#include "sys/network_drive.h"

#include <gtest/gtest.h>

TEST(NetworkDrive, LettersThatReachAnotherHostOrADevice) {
    const struct {
        const char* name;
        DriveLetterReading reading;
        bool elsewhere;
    } cases[] = {
        {"a local volume", {drive_fixed, "\\Device\\HarddiskVolume3"}, false},
        {"a memory stick", {drive_removable, "\\Device\\HarddiskVolume7"}, false},
        {"a disc drive", {drive_cdrom, "\\Device\\CdRom0"}, false},
        {"a ram disk", {drive_ramdisk, "\\Device\\Ramdisk0"}, false},
        {"no such letter", {drive_no_root_dir, std::nullopt}, false},
        {"subst of a local folder", {drive_fixed, "\\??\\C:\\Work"}, false},
        {"subst of a local drive's root", {drive_no_root_dir, "\\??\\D:"}, false},
        {"a mapped network drive", {drive_remote, "\\Device\\LanmanRedirector\\;Z:0000000000012345\\host\\share"}, true},
        {"a mapped drive read through the redirector", {drive_remote, "\\Device\\Mup\\;LanmanRedirector\\host\\s"}, true},
        {"a remote drive whose target is unread", {drive_remote, std::nullopt}, true},
        {"subst of a network drive's folder", {drive_remote, "\\??\\Z:\\Projects"}, true},
        // DefineDosDevice with a path of another host or a device.
        {"a letter for \\\\host\\share", {drive_no_root_dir, "\\??\\UNC\\host\\share"}, true},
        {"a letter for a pipe", {drive_unknown, "\\??\\pipe\\x"}, true},
        {"a letter for a disk's raw sectors", {drive_unknown, "\\??\\PhysicalDrive0"}, true},
        {"a letter through the object root", {drive_no_root_dir, "\\??\\GLOBALROOT\\Device\\Mup\\h\\s"}, true},
        // With a raw target: redirectors by name, and devices with no local file system.
        {"a raw target of a redirector", {drive_fixed, "\\Device\\mup\\host\\share"}, true},
        {"a remote desktop's drive", {drive_unknown, "\\Device\\RdpDr\\;:1\\tsclient\\C"}, true},
        {"a web folder", {drive_unknown, "\\Device\\WebDavRedirector\\;W:0\\host\\dav"}, true},
        {"a serial port", {drive_unknown, "\\Device\\Serial0"}, true},
        {"a named pipe device", {drive_no_root_dir, "\\Device\\NamedPipe\\x"}, true},
        {"another object name", {drive_fixed, "\\BaseNamedObjects\\x"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(drive_reaches_elsewhere(c.reading), c.elsewhere) << c.name;
}

TEST(NetworkDrive, FullPathsByTheirDriveLetter) {
    const auto read = [](char letter) {
        if (letter == 'Z' || letter == 'z') return DriveLetterReading{drive_remote, "\\Device\\Mup\\host\\s"};
        return DriveLetterReading{drive_fixed, "\\Device\\HarddiskVolume3"};
    };
    const struct {
        const char* path;
        bool elsewhere;
    } cases[] = {
        {"C:\\Users\\Ann\\r.txt", false}, {"Z:\\r.txt", true}, {"z:\\", true},  {"Z:", true},
        {"\\\\host\\share\\r.txt", true}, {"\\\\?\\C:\\x", true}, {"//host/share", true}, {"", false},
        {"C", false},
    };
    for (const auto& c : cases) EXPECT_EQ(full_path_reaches_elsewhere(c.path, read), c.elsewhere) << c.path;
}
