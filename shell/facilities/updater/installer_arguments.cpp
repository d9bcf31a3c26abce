/*
 * Builds the program and argument list that start each kind of installer. The three launch
 * functions translate the same install mode and application arguments into the switches their
 * installer understands. The two Windows ones store text already quoted for a command line, which
 * windows_parameters then joins with spaces; the Makeself one stores each argument as it is. Order
 * matters in all of them, since some switches claim what follows.
 */
#include "installer_arguments.hpp"

namespace shell::facilities::updater {

// Exact and case-sensitive: "basicui" gives nothing, and the choice of a default is left to the
// caller.
std::optional<InstallMode> parse_install_mode(std::string_view text) {
    if (text == "passive") return InstallMode::Passive;
    if (text == "quiet") return InstallMode::Quiet;
    if (text == "basicUi") return InstallMode::BasicUi;
    return std::nullopt;
}

// Inside a quoted MSI property a quote is written twice: say "hi" becomes "say ""hi""". An empty
// value becomes a pair of quotes.
std::string quote_msi_property(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Adds no quoting of its own, so an argument with spaces must arrive quoted or it falls apart into
// several.
std::string windows_parameters(const InstallerLaunch& launch) {
    std::string out;
    for (const auto& argument : launch.arguments) {
        if (!out.empty()) out += ' ';
        out += argument;
    }
    return out;
}

InstallerLaunch nsis_launch(const std::string& installer, InstallMode mode,
                            std::span<const std::string> app_arguments, std::span<const std::string> extra) {
    InstallerLaunch launch{installer, {}};
    // Passive and quiet installs also get "/R"; the basic interface adds no mode switch and leaves
    // the installer to its normal dialogs.
    switch (mode) {
        case InstallMode::Passive:
            launch.arguments = {"/P", "/R"};
            break;
        case InstallMode::Quiet:
            launch.arguments = {"/S", "/R"};
            break;
        case InstallMode::BasicUi:
            break;
    }
    launch.arguments.emplace_back("/UPDATE");
    // The application's arguments come directly after this marker, each quoted on its own; extra
    // is appended after them exactly as given.
    launch.arguments.emplace_back("/ARGS");
    for (const auto& argument : app_arguments) launch.arguments.push_back(quote_windows_argument(argument));
    launch.arguments.insert(launch.arguments.end(), extra.begin(), extra.end());
    return launch;
}

InstallerLaunch msi_launch(const std::string& package, InstallMode mode,
                           std::span<const std::string> app_arguments,
                           const std::optional<std::string>& system_root,
                           std::span<const std::string> extra) {
    InstallerLaunch launch;
    // With the system root known, msiexec is named by its full path, for example
    // C:\Windows\System32\msiexec.exe; otherwise the bare name is left to the system's program
    // search.
    launch.program = system_root ? *system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
    // The package path is quoted here because windows_parameters will not do it, and temporary
    // folders often contain spaces.
    launch.arguments = {"/i", "\"" + package + "\""};
    switch (mode) {
        case InstallMode::Passive:
            launch.arguments.emplace_back("/passive");
            break;
        case InstallMode::Quiet:
            launch.arguments.emplace_back("/quiet");
            break;
        case InstallMode::BasicUi:
            launch.arguments.emplace_back("/qb+");
            break;
    }
    launch.arguments.emplace_back("/promptrestart");
    launch.arguments.insert(launch.arguments.end(), extra.begin(), extra.end());
    launch.arguments.emplace_back("AUTOLAUNCHAPP=True");
    // The relaunched application gets the value as its command line, so each argument is quoted
    // for that command line first; the whole value is then an MSI property.
    std::string command_line;
    for (const auto& argument : app_arguments) {
        if (!command_line.empty()) command_line += ' ';
        command_line += quote_windows_argument(argument);
    }
    // Two layers of quoting: if the command line is "a b" with its quotes, the property reads
    // LAUNCHAPPARGS="""a b""". Without application arguments it is still passed, as an empty pair
    // of quotes.
    launch.arguments.push_back("LAUNCHAPPARGS=" + quote_msi_property(command_line));
    return launch;
}

InstallerLaunch makeself_launch(const std::string& installer, InstallMode mode,
                                std::span<const std::string> app_arguments, const std::string& install_dir) {
    // Options before "--" are for the Makeself wrapper, where "--nox11" keeps it from opening a
    // terminal window; those after it reach the packed setup script.
    InstallerLaunch launch{installer, {"--nox11", "--"}};
    switch (mode) {
        case InstallMode::Passive:
            launch.arguments.insert(launch.arguments.end(), {"--passive", "--relaunch"});
            break;
        case InstallMode::Quiet:
            launch.arguments.insert(launch.arguments.end(), {"--quiet", "--relaunch"});
            break;
        case InstallMode::BasicUi:
            break;
    }
    launch.arguments.emplace_back("--update");
    // Left out when unknown, so that "--install-dir" never takes the next switch for its value.
    if (!install_dir.empty()) launch.arguments.insert(launch.arguments.end(), {"--install-dir", install_dir});
    // Has to stay the last switch: what follows belongs to the application, even an argument that
    // looks like "--quiet".
    launch.arguments.emplace_back("--args");
    launch.arguments.insert(launch.arguments.end(), app_arguments.begin(), app_arguments.end());
    return launch;
}

}  // namespace shell::facilities::updater
