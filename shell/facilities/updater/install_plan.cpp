#include "install_plan.hpp"

#include <algorithm>
#include <fstream>

#include "payload_format.hpp"
#include "shell/os/files.hpp"
#include "zip_extract.hpp"

namespace shell::facilities::updater {
namespace {

namespace fs = std::filesystem;

enum class InstallerType { Nsis, Msi, Makeself };

Error invalid_format(const std::string& why) {
    return make_error("invalid_update_format", "invalid update format: " + why);
}

// ASCII only and independent of the locale, so "Setup.EXE" matches ".exe".
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

Result<void> write_file(const fs::path& path, std::span<const std::uint8_t> data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closed before the check, because buffered data may reach the disk only now and a full disk
    // would otherwise go unnoticed. A failed open or write also leaves the stream in error, so one
    // test covers all three.
    out.close();
    if (!out) return make_error("write_failed", "cannot write " + path.string());
    return {};
}

Result<void> make_executable(const fs::path& path) {
    std::error_code ec;
    // Replaces the mode with read, write and execute for the owner alone (0700); group and others
    // lose any access they had.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        return make_error("write_failed", "cannot make " + path.string() + " executable: " + ec.message());
    return {};
}

// The installer types a ZIP may carry for each system, by extension.
std::optional<InstallerType> installer_type_of(std::string_view name, OsFamily os) {
    // Only the last dot counts: "app.tar.run" has the extension ".run", and a name without a dot
    // is no installer.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto extension = lower(std::string(name.substr(dot)));
    if (os == OsFamily::Windows && extension == ".exe") return InstallerType::Nsis;
    if (os == OsFamily::Windows && extension == ".msi") return InstallerType::Msi;
    if (os == OsFamily::Linux && extension == ".run") return InstallerType::Makeself;
    return std::nullopt;
}

InstallerLaunch launch_for(InstallerType type, const fs::path& installer, const InstallRequest& request) {
    switch (type) {
        case InstallerType::Nsis:
            return nsis_launch(installer.string(), request.mode, request.app_arguments);
        case InstallerType::Msi:
            return msi_launch(installer.string(), request.mode, request.app_arguments, request.system_root);
        case InstallerType::Makeself:
            break;
    }
    // Makeself is handled after the switch so that every path returns a launch. It is the only
    // type that is told the installation directory.
    return makeself_launch(installer.string(), request.mode, request.app_arguments,
                           request.install_dir.string());
}

// Removes a new update directory, with everything in it, unless the installation was prepared.
class DirectoryUnlessKept {
public:
    explicit DirectoryUnlessKept(fs::path directory) : directory_(std::move(directory)) {}
    DirectoryUnlessKept(const DirectoryUnlessKept&) = delete;
    DirectoryUnlessKept& operator=(const DirectoryUnlessKept&) = delete;
    ~DirectoryUnlessKept() {
        if (kept_) return;
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    void keep() { kept_ = true; }

private:
    fs::path directory_;
    bool kept_ = false;
};

}  // namespace

Result<fs::path> make_update_directory(const fs::path& root, const std::string& product,
                                       const std::string& version) {
    // The random characters are added to this prefix: product "app" and version "1.2.0" give
    // "app-1.2.0-updater-" and then the suffix.
    auto directory = os::make_private_directory(root, product + "-" + version + "-updater-");
    if (!directory) return make_error("write_failed", directory.error().message);
    return directory;
}

Result<InstallPlan> prepare_installation(std::span<const std::uint8_t> payload,
                                         const InstallRequest& request) {
    const auto format = recognise_payload(payload);
    const bool windows = request.os == OsFamily::Windows;
    // The application ends once the installer starts; an installer that then cannot replace the
    // installation would leave the user with nothing but the same update at the next start.
    if (!windows && !request.install_dir.empty() && !os::is_writable_directory(request.install_dir))
        return make_error("install_dir_not_writable",
                          "cannot replace the installation in " + request.install_dir.string());
    std::optional<InstallerType> single;
    std::string extension;
    switch (format) {
        case PayloadFormat::Zip:
            break;
        case PayloadFormat::WindowsExecutable:
            if (windows) {
                single = InstallerType::Nsis;
                extension = ".exe";
            }
            break;
        case PayloadFormat::MsiDatabase:
            if (windows) {
                single = InstallerType::Msi;
                extension = ".msi";
            }
            break;
        case PayloadFormat::MakeselfArchive:
            if (!windows) {
                single = InstallerType::Makeself;
                extension = ".run";
            }
            break;
        case PayloadFormat::Unknown:
            break;
    }
    if (format != PayloadFormat::Zip && !single)
        return invalid_format(std::string("not an installer for ") + std::string(os_name(request.os)));
    // A ZIP is checked whole before anything is written.
    std::optional<ZipEntry> zip_entry;
    if (!single) {
        auto found = find_installer_entry(
            payload,
            [&request](std::string_view name) { return installer_type_of(name, request.os).has_value(); },
            request.max_extracted_bytes);
        if (!found) return found.error();
        if (!*found) return invalid_format("the archive holds no installer at its top level");
        zip_entry = std::move(**found);
    }

    auto directory = make_update_directory(request.temp_root, request.product_name, request.version);
    if (!directory) return directory.error();

    DirectoryUnlessKept written_so_far(*directory);
    InstallPlan plan;
    plan.directory = *directory;
    InstallerType type{};
    if (single) {
        type = *single;
        plan.installer =
            plan.directory / (request.product_name + "-" + request.version + "-installer" + extension);
        if (auto written = write_file(plan.installer, payload); !written) return written.error();
    } else {
        plan.installer = plan.directory / zip_entry->name;
        type = *installer_type_of(zip_entry->name, request.os);
        if (auto extracted =
                extract_zip_entry(payload, *zip_entry, plan.installer, request.max_extracted_bytes);
            !extracted)
            return extracted.error();
    }
    if (type == InstallerType::Makeself)
        if (auto made = make_executable(plan.installer); !made) return made.error();
    plan.launch = launch_for(type, plan.installer, request);
    written_so_far.keep();
    return plan;
}

void remove_leftover_update_directories(const fs::path& root, const std::string& product,
                                        std::chrono::seconds settle) {
    const std::string prefix = product + "-";
    constexpr std::string_view kMarker = "-updater-";
    constexpr std::size_t kRandom = 6;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(root, ec)) {
        const auto name = item.path().filename().string();
        // "<product>-<version>-updater-XXXXXX", as make_update_directory() names them.
        if (name.size() < prefix.size() + kMarker.size() + kRandom || !name.starts_with(prefix) ||
            name.compare(name.size() - kRandom - kMarker.size(), kMarker.size(), kMarker) != 0)
            continue;
        auto real = os::is_real_directory(item.path());
        if (!real || !*real) continue;
        std::error_code item_ec;
        const auto changed = fs::last_write_time(item.path(), item_ec);
        if (item_ec || now - changed < settle) continue;
        fs::remove_all(item.path(), item_ec);
    }
}

}  // namespace shell::facilities::updater
