/*
 * Checks how an update payload becomes an installer on disk plus the command that starts it. The
 * first tests cover the pure steps: recognising the payload by its bytes and building the
 * arguments for each kind of installer. The rest go through prepare_installation, which writes the
 * installer into a new folder under a temporary root and returns either a plan or an error code.
 * The fixture gives each test its own temporary root and installation folder, so a refused update
 * can also be judged by what is left in that root. Limits and privileges that would stick to the
 * test process are set in forked children, which report back through their exit status.
 */
#include "updater/install_plan.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "updater/payload_format.hpp"
#include "updater/zip_extract.hpp"
#include "updater_test_support.hpp"

namespace shell::testing::updater {
namespace {

using namespace shell::facilities::updater;
namespace fs = std::filesystem;

const std::string kExe = "MZ\x90\x00 a setup program";
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " a package";

// The Unknown rows mark the edges of each signature. "M" and the empty payload are shorter than
// any signature, so the length has to be checked before the bytes are. PK 01 02 shows that the
// letters PK alone are not enough, and the bash script shows that naming Makeself in a comment is
// not enough either.
TEST(PayloadFormat, RecognisesInstallersByTheirFirstBytes) {
    const auto& makeself = shared_makeself_installer();
    const struct {
        std::string payload;
        PayloadFormat format;
    } cases[] = {
        {make_zip({{"a.exe", "MZ"}}), PayloadFormat::Zip},
        {make_zip({}), PayloadFormat::Zip},  // an empty archive starts "PK" 05 06
        {std::string("PK\x07\x08", 4) + "spanned", PayloadFormat::Zip},
        {kExe, PayloadFormat::WindowsExecutable},
        {kMsi, PayloadFormat::MsiDatabase},
        {makeself, PayloadFormat::MakeselfArchive},
        {"#!/bin/sh\necho hello\n", PayloadFormat::Unknown},  // a plain script is no installer
        {"#!/bin/bash\n# This script was generated using Makeself 2.4.5\nfilesizes=\"1\"\n",
         PayloadFormat::Unknown},
        {std::string("PK\x01\x02", 4), PayloadFormat::Unknown},
        {"M", PayloadFormat::Unknown},
        {"", PayloadFormat::Unknown},
        {"<html>error</html>", PayloadFormat::Unknown},
    };
    // The message holds at most 12 bytes because the self-extractor payload is a complete
    // installer.
    for (const auto& c : cases)
        EXPECT_EQ(recognise_payload(bytes_of(c.payload)), c.format) << c.payload.substr(0, 12);
}

TEST(InstallerArguments, QuotesForTheWindowsCommandLine) {
    const struct {
        const char* raw;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {R"(C:\Modelos\casa.ifc)", R"(C:\Modelos\casa.ifc)"},
        {R"(C:\Mis Modelos\)", R"("C:\Mis Modelos\\")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.raw), c.quoted) << c.raw;
    // Inside an MSI property value a quote is escaped by doubling it, not with a backslash, so the
    // two quoting functions are not interchangeable.
    EXPECT_EQ(quote_msi_property(R"(say "hi")"), R"("say ""hi""")");
}

// /ARGS separates the installer's own switches from the application's, so it is present even with
// nothing to forward, and forwarded arguments follow it directly.
TEST(InstallerArguments, SetupProgramGetsModeUpdateAndForwardedArguments) {
    using V = std::vector<std::string>;
    EXPECT_EQ(nsis_launch("setup.exe", InstallMode::Passive, {}).arguments,
              (V{"/P", "/R", "/UPDATE", "/ARGS"}));
    EXPECT_EQ(nsis_launch("setup.exe", InstallMode::Quiet, {}).arguments,
              (V{"/S", "/R", "/UPDATE", "/ARGS"}));
    // BasicUi adds no mode switch and no /R, so the list starts at /UPDATE.
    EXPECT_EQ(nsis_launch("setup.exe", InstallMode::BasicUi, {}).arguments, (V{"/UPDATE", "/ARGS"}));
    const V forwarded{"--abrir", R"(C:\Mis Modelos\casa.ifc)"};
    // NSIS takes /D= only as the last parameter and without quotes, so extra arguments go after
    // the forwarded ones and are passed through as given.
    const V extra{"/D=C:\\Programas"};
    const auto launch = nsis_launch(R"(C:\Temp\x\setup.exe)", InstallMode::Passive, forwarded, extra);
    EXPECT_EQ(launch.program, R"(C:\Temp\x\setup.exe)");
    EXPECT_EQ(launch.arguments, (V{"/P", "/R", "/UPDATE", "/ARGS", "--abrir", R"("C:\Mis Modelos\casa.ifc")",
                                   "/D=C:\\Programas"}));
    // The forwarded path was already quoted when the list was built. Joining only puts spaces
    // between the elements; quoting again here would escape the quotes already there.
    EXPECT_EQ(windows_parameters(launch),
              R"(/P /R /UPDATE /ARGS --abrir "C:\Mis Modelos\casa.ifc" /D=C:\Programas)");
}

// The package path is quoted even when it holds no space, as "p.msi" shows further down, and the
// LAUNCHAPPARGS property is given even when there is nothing to forward.
TEST(InstallerArguments, MsiexecGetsThePackageModeAndRelaunchProperties) {
    using V = std::vector<std::string>;
    const std::string package =
        R"(C:\Temp\Tarvela Desktop-0.6.0-updater-Ab12Cd\Tarvela Desktop-0.6.0-installer.msi)";
    auto launch = msi_launch(package, InstallMode::Passive, {}, std::string(R"(C:\Windows)"));
    EXPECT_EQ(launch.program, R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(launch.arguments, (V{"/i", "\"" + package + "\"", "/passive", "/promptrestart",
                                   "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}));

    const V forwarded{"--abrir", "casa nueva.ifc", R"(say "hi")"};
    // Without a system root the program is the bare name msiexec.exe, and extra properties go
    // before the relaunch ones. LAUNCHAPPARGS is quoted twice: each argument for the Windows
    // command line, then the joined text as an MSI property. So say "hi" first becomes "say
    // \"hi\"", and then each of its quotes is doubled. The five quotes at the end are the doubled
    // inner quote, the doubled closing quote of the argument and the closing quote of the
    // property.
    launch = msi_launch("p.msi", InstallMode::BasicUi, forwarded, std::nullopt, V{"TARGETDIR=x"});
    EXPECT_EQ(launch.program, "msiexec.exe");
    EXPECT_EQ(launch.arguments,
              (V{"/i", "\"p.msi\"", "/qb+", "/promptrestart", "TARGETDIR=x", "AUTOLAUNCHAPP=True",
                 R"(LAUNCHAPPARGS="--abrir ""casa nueva.ifc"" ""say \""hi\""""")"}));
    // Index 2 is the mode switch, after /i and the package path.
    EXPECT_EQ(msi_launch("p.msi", InstallMode::Quiet, {}, std::nullopt).arguments.at(2), "/quiet");
}

// Makeself reads the options before the "--" itself and hands what follows to the embedded script.
// The elements stay unquoted, so "casa nueva.ifc" is one element with a bare space. --install-dir
// has to come before --args, since what follows --args belongs to the application.
TEST(InstallerArguments, SelfExtractorPassesTheModeToItsScript) {
    using V = std::vector<std::string>;
    EXPECT_EQ(
        makeself_launch("/tmp/i.run", InstallMode::Passive, V{"--abrir", "casa nueva.ifc"}).arguments,
        (V{"--nox11", "--", "--passive", "--relaunch", "--update", "--args", "--abrir", "casa nueva.ifc"}));
    EXPECT_EQ(makeself_launch("/tmp/i.run", InstallMode::BasicUi, {}).arguments,
              (V{"--nox11", "--", "--update", "--args"}));
    EXPECT_EQ(makeself_launch("/tmp/i.run", InstallMode::Quiet, V{"-x"}, "/opt/mi app").arguments,
              (V{"--nox11", "--", "--quiet", "--relaunch", "--update", "--install-dir", "/opt/mi app",
                 "--args", "-x"}));
}

// GoogleTest builds a new fixture object for each test, so folder counts start from an empty root.
class PrepareInstallation : public ::testing::Test {
protected:
    // Leaves the install mode and the extraction limit at the defaults of InstallRequest; the
    // launches expected below show that the default mode is passive. Tests change single fields of
    // the returned copy.
    InstallRequest request(OsFamily os) const {
        InstallRequest r;
        r.os = os;
        r.product_name = "Tarvela Desktop";
        r.version = "0.6.0";
        r.app_arguments = {"--abrir", "casa.ifc"};
        r.temp_root = temp_.path();
        r.system_root = R"(C:\Windows)";
        // Only Linux requests name an installation folder, which is why --install-dir turns up
        // only in the self-extractor's arguments.
        if (os == OsFamily::Linux) r.install_dir = installation_.path();
        return r;
    }
    // Lists everything directly under the temporary root, stray files included, in no fixed order.
    // The tests therefore use only its size or compare it with an empty list.
    std::vector<fs::path> update_directories() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(temp_.path())) out.push_back(entry.path());
        return out;
    }
    TempDir temp_;
    TempDir installation_;
};

// The name must be product, version and "-updater-" followed by exactly six more characters, whose
// values are not checked because they differ from run to run. Product and version are spelled out
// here and must match those in request().
void expect_update_directory(const fs::path& directory, const fs::path& root) {
    EXPECT_EQ(directory.parent_path(), root);
    const auto name = directory.filename().string();
    const std::string prefix = "Tarvela Desktop-0.6.0-updater-";
    // A fatal failure returns from this helper only; the calling test carries on.
    ASSERT_EQ(name.size(), prefix.size() + 6) << name;
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(fs::is_directory(directory));
}

// Both payloads go through the same temporary root, so the second call also shows that an earlier
// update folder does not get in the way.
TEST_F(PrepareInstallation, WritesAWindowsSetupProgramOrPackageUnderTheProductName) {
    auto plan = prepare_installation(bytes_of(kExe), request(OsFamily::Windows));
    ASSERT_TRUE(plan) << plan.error().message;
    expect_update_directory(plan->directory, temp_.path());
    EXPECT_EQ(plan->installer, plan->directory / "Tarvela Desktop-0.6.0-installer.exe");
    EXPECT_EQ(file_text(plan->installer), kExe);
    // A setup program is started directly, while a package is handed to msiexec and appears only
    // as an argument.
    EXPECT_EQ(plan->launch.program, plan->installer.string());
    EXPECT_EQ(plan->launch.arguments,
              (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--abrir", "casa.ifc"}));

    plan = prepare_installation(bytes_of(kMsi), request(OsFamily::Windows));
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->installer, plan->directory / "Tarvela Desktop-0.6.0-installer.msi");
    EXPECT_EQ(file_text(plan->installer), kMsi);
    EXPECT_EQ(plan->launch.program, R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(plan->launch.arguments.at(1), "\"" + plan->installer.string() + "\"");
    // Each update gets a directory of its own.
    EXPECT_EQ(update_directories().size(), 2u);
}

// Subfolders are listed as well as files, so even an empty folder left by extraction would show.
// Sorting is needed because directory iteration has no defined order.
std::vector<std::string> files_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        names.push_back(fs::relative(entry.path(), directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PrepareInstallation, TakesOnlyTheFirstTopLevelInstallerOfAnArchive) {
    // sub/aaa.exe sorts first but is nested, and zeta.msi stands before Setup.EXE in the archive,
    // so picking Setup.EXE shows that archive position does not decide. Its upper-case extension
    // is matched and its spelling kept on disk. The same archive then serves Linux, where only
    // linux.run qualifies.
    const auto zip = make_zip({{"LEEME.txt", "hola"},
                               {"sub/aaa.exe", "MZ nested"},
                               {"zeta.msi", kMsi},
                               {"Setup.EXE", kExe},
                               {"linux.run", "#!/bin/sh\n"}});
    auto plan = prepare_installation(bytes_of(zip), request(OsFamily::Windows));
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->installer, plan->directory / "Setup.EXE");
    EXPECT_EQ(file_text(plan->installer), kExe);
    EXPECT_EQ(files_in(plan->directory), std::vector<std::string>{"Setup.EXE"});
    EXPECT_EQ(plan->launch.arguments.front(), "/P");

    plan = prepare_installation(bytes_of(zip), request(OsFamily::Linux));
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->installer, plan->directory / "linux.run");
    EXPECT_EQ(files_in(plan->directory), std::vector<std::string>{"linux.run"});
    // make_zip writes no file mode into its entries, so the execute bit must have been set during
    // preparation.
    EXPECT_NE(fs::status(plan->installer).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(plan->launch.arguments.front(), "--nox11");
}

TEST_F(PrepareInstallation, WritesAndMarksExecutableASelfExtractingInstaller) {
    const auto& installer = shared_makeself_installer();
    const auto plan = prepare_installation(bytes_of(installer), request(OsFamily::Linux));
    ASSERT_TRUE(plan) << plan.error().message;
    expect_update_directory(plan->directory, temp_.path());
    EXPECT_EQ(plan->installer, plan->directory / "Tarvela Desktop-0.6.0-installer.run");
    EXPECT_EQ(file_text(plan->installer), installer);
    // Exact equality also rules out any access for group and others.
    EXPECT_EQ(fs::status(plan->installer).permissions(), fs::perms::owner_all);
    EXPECT_EQ(plan->launch.program, plan->installer.string());
    EXPECT_EQ(
        plan->launch.arguments,
        (std::vector<std::string>{"--nox11", "--", "--passive", "--relaunch", "--update", "--install-dir",
                                  installation_.path().string(), "--args", "--abrir", "casa.ifc"}));
}

// Two codes are kept apart: invalid_update_format for a payload that holds no installer for this
// system, and invalid_archive for a ZIP that is damaged or has forbidden names. The truncated case
// keeps 30 bytes, just the fixed part of the first local header, so it is still recognised as a
// ZIP but has no central directory.
TEST_F(PrepareInstallation, RefusesWhatIsNoInstallerForThisSystem) {
    const auto& makeself = shared_makeself_installer();
    const struct {
        const char* name;
        std::string payload;
        OsFamily os;
        const char* code;
    } cases[] = {
        {"html error page", "<html>404</html>", OsFamily::Windows, "invalid_update_format"},
        {"setup program on Linux", kExe, OsFamily::Linux, "invalid_update_format"},
        {"package on Linux", kMsi, OsFamily::Linux, "invalid_update_format"},
        {"self-extractor on Windows", makeself, OsFamily::Windows, "invalid_update_format"},
        {"archive without installer", make_zip({{"LEEME.txt", "hola"}, {"sub/setup.exe", kExe}}),
         OsFamily::Windows, "invalid_update_format"},
        {"archive with only a Linux installer", make_zip({{"x.run", makeself}}), OsFamily::Windows,
         "invalid_update_format"},
        {"archive climbing out", make_zip({{"../evil.exe", kExe}}), OsFamily::Windows, "invalid_archive"},
        {"archive with absolute name", make_zip({{"/tmp/evil.exe", kExe}}), OsFamily::Windows,
         "invalid_archive"},
        {"archive climbing out with backslashes", make_zip({{"a\\..\\..\\evil.exe", kExe}}),
         OsFamily::Windows, "invalid_archive"},
        {"truncated archive", make_zip({{"setup.exe", kExe}}).substr(0, 30), OsFamily::Windows,
         "invalid_archive"},
    };
    for (const auto& c : cases) {
        const auto plan = prepare_installation(bytes_of(c.payload), request(c.os));
        ASSERT_FALSE(plan) << c.name;
        EXPECT_EQ(plan.error().code, c.code) << c.name << ": " << plan.error().message;
    }
    // Checked once after all cases, since a folder left by any of them would still be there.
    EXPECT_EQ(update_directories(), std::vector<fs::path>{});
}

// Every name in the archive counts, not just the installer's: unpacked by anything on Windows,
// these would open a device, write a hidden stream, or land on another entry.
TEST_F(PrepareInstallation, RefusesArchivesWithNamesUnsafeOnWindowsOrTwice) {
    // Each name is packed beside a valid setup.run and prepared for Linux, so the name is the only
    // reason to refuse, and the Windows rules are shown to hold on other systems too. Device names
    // count in any letter case, with an extension, or as one part of a path. Trailing dots and
    // spaces and empty path parts are refused as well.
    const char* names[] = {
        "NUL",        "con.txt",  "docs/Aux",
        "LPT1.log",   "com9",     "COM\xC2\xB9.txt",
        "conout$",    "prn .txt", "setup.run:Zone.Identifier",
        "setup.run.", "notas ",   "docs /leeme",
        "a<b",        "que?",     "tab\there",
        "docs//x",
    };
    for (const std::string name : names) {
        const auto plan = prepare_installation(
            bytes_of(make_zip({{name, "x"}, {"setup.run", "#!/bin/sh\n"}})), request(OsFamily::Linux));
        ASSERT_FALSE(plan) << name;
        EXPECT_EQ(plan.error().code, "invalid_archive") << name;
    }
    // (libzip itself refuses the exact repeat; the others only differ in case or separator.)
    const std::vector<std::pair<std::string, std::string>> twice[] = {
        {{"setup.run", "#!/bin/sh\necho 1\n"}, {"setup.run", "#!/bin/sh\necho 2\n"}},
        {{"Setup.run", "#!/bin/sh\necho 1\n"}, {"setup.RUN", "#!/bin/sh\necho 2\n"}},
        {{"docs/a.txt", "1"}, {"docs\\A.txt", "2"}, {"setup.run", "#!/bin/sh\n"}},
    };
    for (const auto& entries : twice) {
        // In the last group docs/a.txt and docs\A.txt become the same path once separators and
        // case are evened out, so the archive is refused although setup.run itself occurs once.
        const auto plan = prepare_installation(bytes_of(make_zip(entries)), request(OsFamily::Linux));
        ASSERT_FALSE(plan) << entries[1].first;
        EXPECT_EQ(plan.error().code, "invalid_archive") << entries[1].first;
    }
    // Names that only look close to those are fine.
    const auto plan = prepare_installation(bytes_of(make_zip({{"console.txt", "x"},
                                                              {"com10", "x"},
                                                              {"nul-test/x", "x"},
                                                              {".config/a", "x"},
                                                              {"setup.run", "#!/bin/sh\n"}})),
                                           request(OsFamily::Linux));
    ASSERT_TRUE(plan) << plan.error().message;
    // The accepted neighbours are checked by name but not unpacked.
    EXPECT_EQ(files_in(plan->directory), std::vector<std::string>{"setup.run"});
}

TEST_F(PrepareInstallation, StopsAnInstallerThatExpandsPastTheLimit) {
    // 8 MiB of zeros deflate to a few KiB.
    const std::string bomb(8 * 1024 * 1024, '\0');
    auto limited = request(OsFamily::Windows);
    // 1 MiB lies between the packed size, under 64 KiB, and the 8 MiB unpacked, so only the
    // expansion can trip it.
    limited.max_extracted_bytes = 1024 * 1024;
    for (const auto& archive : {make_zip({{"setup.exe", "MZ" + bomb}}, true),
                                make_zip({{"LEEME.txt", "hola"}, {"setup.exe", "MZ" + bomb}}, true)}) {
        // Guards the test itself: an archive that was already large would prove nothing about
        // expansion.
        ASSERT_LT(archive.size(), 64u * 1024);
        const auto plan = prepare_installation(bytes_of(archive), limited);
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error().code, "invalid_archive") << plan.error().message;
    }
    EXPECT_EQ(update_directories(), std::vector<fs::path>{});
    // An entry that declares less than it holds is stopped while it is written, and removed.
    const auto archive = make_zip({{"setup.exe", "MZ" + bomb}}, true);
    // make_zip records true sizes, so the understatement is made by hand and passed straight to
    // extract_zip_entry. The entry claims 100 bytes, which fits the 1 MiB limit, but yields 8 MiB
    // and two bytes. A check of the declared size alone would let it through.
    const ZipEntry understated{0, "setup.exe", 100};
    const auto target = temp_.path() / "setup.exe";
    const auto written = extract_zip_entry(bytes_of(archive), understated, target, 1024 * 1024);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, "invalid_archive");
    // The partly written file must be gone, not merely reported.
    EXPECT_FALSE(fs::exists(target));
    // The same archive within the limit is unpacked.
    limited.max_extracted_bytes = bomb.size() + 2;
    const auto plan = prepare_installation(bytes_of(make_zip({{"setup.exe", "MZ" + bomb}}, true)), limited);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(fs::file_size(plan->installer), bomb.size() + 2);
}

// A write that fails half-way (here the file-size limit of a child process) leaves no folder
// behind, whichever kind of installer was being written.
TEST_F(PrepareInstallation, AFailedWriteRemovesTheWholeUpdateFolder) {
    // Each payload has to be larger than the 8 KiB limit set in the child, or the write would
    // succeed and the case would fail.
    const std::string big(64 * 1024, 'x');
    const struct {
        const char* what;
        std::string payload;
        OsFamily os;
    } cases[] = {
        {"setup program", "MZ" + big, OsFamily::Windows},
        {"archive", make_zip({{"setup.exe", "MZ" + big}}, false), OsFamily::Windows},
        {"self-extracting archive", shared_makeself_installer(), OsFamily::Linux},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = request(c.os);
        // The file-size limit applies to a whole process, and a lowered hard limit cannot be
        // raised again without privileges, so it is set in a child. Parent and child share the
        // file system, which lets the parent inspect what was left.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal
        // would kill the child. Leaving through _exit skips the fixture's destructors and
        // GoogleTest's reporting, which belong to the parent. Exit status 100 means the limit
        // could not be set, 101 that the outcome was not write_failed.
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{8 * 1024, 8 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(100);
            const auto plan = prepare_installation(bytes_of(c.payload), r);
            ::_exit(!plan && plan.error().code == "write_failed" ? 0 : 101);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to read, so this comes before WEXITSTATUS.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail as write_failed";
        EXPECT_EQ(update_directories(), std::vector<fs::path>{});
    }
}

// What earlier runs' installers were written into goes once it has settled; nothing else does.
TEST_F(PrepareInstallation, LeftoverUpdateFoldersAreRemovedOnceSettled) {
    TempDir outside;
    const auto kept_file = outside.write("propio.txt", "del usuario");
    const auto old = std::chrono::hours(1);
    // A folder goes only if it carries this product's name, ends in six characters after
    // "-updater-" and is old enough. The version may contain hyphens, as 0.6.0-rc.1 does, while
    // "toolong" has seven characters and stays.
    const struct {
        const char* name;
        bool link;
        std::chrono::hours age;
        bool removed;
    } cases[] = {
        {"Tarvela Desktop-0.5.9-updater-a1B2c3", false, old, true},
        {"Tarvela Desktop-0.6.0-rc.1-updater-zzzzzz", false, old, true},
        {"Tarvela Desktop-0.6.0-updater-q9w8e7", false, std::chrono::hours(0), false},
        {"Tarvela Desktop-0.5.9-updater-l1nk00", true, old, false},
        {"Otra App-0.5.9-updater-a1B2c3", false, old, false},
        {"Tarvela Desktop-0.5.9-updater-toolong", false, old, false},
        {"Tarvela Desktop-notas", false, old, false},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const auto& c : cases) {
        const auto path = temp_.path() / c.name;
        // Writing a file or setting a time through the link would act on the outside folder, so
        // this row only creates the link.
        if (c.link) {
            fs::create_directory_symlink(outside.path(), path);
            continue;
        }
        temp_.write(fs::path(c.name) / "Tarvela Desktop-0.5.9-installer.run", "#!/bin/sh\n");
        // Set after the file is written, because creating an entry updates the folder's own
        // modification time.
        fs::last_write_time(path, now - c.age);
    }
    // Ten minutes falls between the two ages used, zero and one hour, so a slow test run does not
    // change the result.
    remove_leftover_update_directories(temp_.path(), "Tarvela Desktop", std::chrono::minutes(10));
    // symlink_status looks at the link itself. Plain exists would follow it and report on the
    // target instead.
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(temp_.path() / c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(kept_file)) << "a link's target was emptied";
}

TEST_F(PrepareInstallation, FailsWhenTheTemporaryFolderIsMissing) {
    auto r = request(OsFamily::Windows);
    // A missing temporary root is reported as write_failed, not created on demand.
    r.temp_root = temp_.path() / "gone";
    const auto plan = prepare_installation(bytes_of(kExe), r);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().code, "write_failed");
}

TEST_F(PrepareInstallation, WritesNothingWhenTheInstallationCannotBeReplaced) {
    // Fetched before the fork, so the installer is built by the parent and the child only reads
    // its inherited copy.
    const auto& installer = shared_makeself_installer();
    auto gone = request(OsFamily::Linux);
    gone.install_dir = installation_.path() / "borrada";
    auto plan = prepare_installation(bytes_of(installer), gone);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().code, "install_dir_not_writable");

    // A folder this user may only read (the check runs in a child without privileges, so that the
    // permissions bind when the tests run as root).
    fs::permissions(installation_.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    // The unprivileged child must be able to write to the temporary root, otherwise the refusal
    // could come from there and not from the installation folder.
    fs::permissions(temp_.path(), fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped before the user, because after setuid the process may no longer
        // change them. When the tests do not run as root the child keeps its identity, and the
        // permissions bind anyway.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        const auto refused = prepare_installation(bytes_of(installer), request(OsFamily::Linux));
        ::_exit(!refused && refused.error().code == "install_dir_not_writable" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 100 means privileges could not be dropped and 1 that the update was not refused
    // as expected. The message prints the raw wait status, in which the exit code is still
    // encoded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // Gives write permission back to the owner, so that the folder can be changed and cleaned up
    // again.
    fs::permissions(installation_.path(), fs::perms::owner_all);
    // Covers both refusals: the installation folder is checked before anything is created under
    // the temporary root, or is cleaned up after.
    EXPECT_EQ(update_directories().size(), 0u);
}

}  // namespace
}  // namespace shell::testing::updater
