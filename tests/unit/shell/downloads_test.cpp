/*
 * Checks how a finished download gets its file name and how it is moved to the path the user
 * chose. The naming and path comparison functions are covered by tables of inputs and results,
 * while moving and finding a free name work on real files in temporary folders. Cases that depend
 * on file permissions run the move in a forked child without privileges. Through all the failures
 * runs one rule: the downloaded file stays whole, and so does whatever was already at the
 * destination.
 */
#include "shell/downloads.hpp"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "file_text.hpp"
#include "named_case.hpp"
#include "temp_dir.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// A macro and not a constant, because it has to join the string literals beside it. Keep the space
// between R and the quote that follows: without it the compiler would read the prefix of a raw
// string literal.
#define R "\xEF\xBF\xBD"  // U+FFFD

// The first initializer of each case goes to the NamedCase base and the others to the fields
// declared here, in order. The same holds for the other case types below.
struct NameCase : test_support::NamedCase {
    const char* path;
    const char* expected;
};
class SuggestedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SuggestedName, IsTheLastComponentAsText) {
    EXPECT_EQ(suggested_download_name(GetParam().path), GetParam().expected);
}

// Paths whose last component names no file, such as the root, a trailing separator, "." or "..",
// give the fallback "descarga". Invalid UTF-8 is replaced and the rest kept: in the last case two
// bytes start a three-byte sequence that the letter z interrupts, so both become one replacement
// character and the z survives.
INSTANTIATE_TEST_SUITE_P(
    Downloads, SuggestedName,
    ::testing::Values(
        NameCase{"plain", "/home/ana/Descargas/informe", "informe"},
        NameCase{"model_with_extension", "/home/ana/Descargas/Edificio A.ifc", "Edificio A.ifc"},
        NameCase{"only_the_last_dot_matters", "/d/archivo.tar.gz", "archivo.tar.gz"},
        NameCase{"root", "/", "descarga"}, NameCase{"trailing_separator", "/home/ana/Descargas/", "descarga"},
        NameCase{"parent_component", "/home/ana/..", "descarga"},
        NameCase{"current_component", "/home/ana/.", "descarga"},
        NameCase{"latin1_byte", "/d/plano_\xF1o.ifc", "plano_" R "o.ifc"},
        NameCase{"truncated_sequence_keeps_the_rest", "/d/\xE2\x82z\xC3\xA9.ifc", R "z\xC3\xA9.ifc"}),
    test_support::case_name);

struct NumberedCase : test_support::NamedCase {
    const char* file;
    unsigned n;
    const char* expected;
};
class NumberedName : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedName, InsertsTheNumberBeforeTheExtension) {
    EXPECT_EQ(numbered_download_name(GetParam().file, GetParam().n), GetParam().expected);
}

// The number goes before the last extension, and a leading dot does not start one, so ".bashrc"
// gets it at the end. Before a compression suffix a short inner extension stays attached:
// "modelos.tar.gz" becomes "modelos (1).tar.gz", whatever the letter case. The inner part is not
// kept when it is long, as in "backup2024", or when it is the hidden name itself. An existing
// number is plain text, so "(1)" is followed by another and not raised to "(2)".
INSTANTIATE_TEST_SUITE_P(
    Downloads, NumberedName,
    ::testing::Values(
        NumberedCase{"zero_is_the_name_itself", "prueba.ifc", 0, "prueba.ifc"},
        NumberedCase{"extension", "prueba.ifc", 1, "prueba (1).ifc"},
        NumberedCase{"two_digits", "prueba.ifc", 12, "prueba (12).ifc"},
        NumberedCase{"no_extension", "LEEME", 1, "LEEME (1)"},
        NumberedCase{"hidden_file", ".bashrc", 1, ".bashrc (1)"},
        NumberedCase{"hidden_file_with_extension", ".config.json", 2, ".config (2).json"},
        NumberedCase{"last_dot_only", "plano.v2.ifc", 1, "plano.v2 (1).ifc"},
        NumberedCase{"compressed_tar", "modelos.tar.gz", 1, "modelos (1).tar.gz"},
        NumberedCase{"compressed_model_upper_case", "EDIFICIO.IFC.XZ", 1, "EDIFICIO (1).IFC.XZ"},
        NumberedCase{"long_inner_extension_is_not_one", "copia.backup2024.gz", 1, "copia.backup2024 (1).gz"},
        NumberedCase{"compressed_hidden_file", ".bashrc.gz", 1, ".bashrc (1).gz"},
        NumberedCase{"already_numbered", "prueba (1).ifc", 1, "prueba (1) (1).ifc"},
        NumberedCase{"trailing_dot", "nota.", 1, "nota (1)."},
        NumberedCase{"spaces_and_utf8", "Edificio año.ifc", 3, "Edificio año (3).ifc"}),
    test_support::case_name);

struct SafeCase : test_support::NamedCase {
    const char* suggested;
    const char* expected;
};
class SafeName : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeName, StaysOneComponent) {
    EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().expected);
}

// Both kinds of slash become underscores, which leaves "../../.bashrc" as the single
// harmless-looking component ".._.._.bashrc". The names "", "." and ".." contain no separator but
// would mean a folder and not a file, so they are replaced whole.
INSTANTIATE_TEST_SUITE_P(Downloads, SafeName,
                         ::testing::Values(SafeCase{"plain", "prueba.ifc", "prueba.ifc"},
                                           SafeCase{"parent_folder", "../../.bashrc", ".._.._.bashrc"},
                                           SafeCase{"absolute", "/etc/passwd", "_etc_passwd"},
                                           SafeCase{"windows_separator", "..\\x.ifc", ".._x.ifc"},
                                           SafeCase{"empty", "", "descarga"},
                                           SafeCase{"dot", ".", "descarga"},
                                           SafeCase{"dot_dot", "..", "descarga"}),
                         test_support::case_name);

struct PathCase : test_support::NamedCase {
    const char* a;
    const char* b;
    bool same;
};
class SamePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SamePath, ComparesComponentByComponent) {
    EXPECT_EQ(same_download_path(GetParam().a, GetParam().b), GetParam().same);
    // Asked both ways round, since the answer must not depend on which path comes first.
    EXPECT_EQ(same_download_path(GetParam().b, GetParam().a), GetParam().same);
}

// A trailing separator has to be ignored on purpose: std::filesystem::path treats it as an extra
// empty component and would call the two paths different. Letter case does count, and a path that
// is only the beginning of another is not the same.
INSTANTIATE_TEST_SUITE_P(Downloads, SamePath,
                         ::testing::Values(PathCase{"identical", "/d/a.ifc", "/d/a.ifc", true},
                                           PathCase{"doubled_separator", "/d//a.ifc", "/d/a.ifc", true},
                                           PathCase{"trailing_separator", "/d/a.ifc/", "/d/a.ifc", true},
                                           PathCase{"letter_case", "/d/A.ifc", "/d/a.ifc", false},
                                           PathCase{"other_folder", "/e/a.ifc", "/d/a.ifc", false},
                                           PathCase{"prefix_only", "/d", "/d/a.ifc", false},
                                           PathCase{"relative_against_absolute", "d/a.ifc", "/d/a.ifc",
                                                    false}),
                         test_support::case_name);

using test_support::file_text;

// Names in a folder, so that a leftover temporary file shows up.
std::size_t entries(const fs::path& folder) {
    // Counts direct entries of any kind without going into subfolders. The iterator leaves out "."
    // and "..", so an empty folder gives 0.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

// Gives each test a fresh pair of folders, one holding a finished download and the other standing
// for the place the user chose.
class MoveDownload : public ::testing::Test {
protected:
    MoveDownload() {
        // Folders the unprivileged child below can walk through.
        fs::permissions(tmp.path(), fs::perms::all);
        // The mode of a new folder is cut down by the process's umask, so the permissions are set
        // explicitly afterwards. The tests that need a read-only folder take them away again.
        fs::create_directories(downloads);
        fs::create_directories(chosen);
        fs::permissions(downloads, fs::perms::all);
        fs::permissions(chosen, fs::perms::all);
        original = tmp.write("Descargas/modelo.ifc", "ISO-10303-21; nuevo");
        // The other user can read this file but not write it. That does not prevent the move,
        // because deleting a file depends on the permissions of its folder.
        fs::permissions(original, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::others_read);
    }

    // Runs the move in a child that holds no privilege, so that file permissions bind even when
    // the tests run as root; `prepare` runs in the child first.
    static DownloadMove move_unprivileged(const fs::path& from, const fs::path& to,
                                          const std::function<void()>& prepare = {}) {
        // The child gives up its privileges for good, so the work cannot be done in the test
        // process itself. It reports the outcome as its exit status, which the parent turns back
        // into the enumeration.
        const pid_t child = ::fork();
        if (child == 0) {
            // The order is fixed: groups first, then the group id and the user id last, because
            // after setuid the process may no longer change the others. If a step fails the child
            // leaves with 100, which lies outside the outcomes and shows up as a failure below.
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(100);
            // Runs after the privileges are gone and right before the move, so limits or signal
            // settings made here affect the child alone. The child then leaves through _exit,
            // which skips the exit handlers and buffered output inherited from the test process.
            if (prepare) prepare();
            ::_exit(static_cast<int>(move_download(from, to)));
        }
        // Outcomes travel as 0 to 3. A child killed by a signal has no exit status and 100 is out
        // of range, so both are recorded as failures and not mistaken for a result.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 3) ADD_FAILURE() << "child status " << status;
        return static_cast<DownloadMove>(WEXITSTATUS(status));
    }

    // Must be declared before the paths below, because members are initialized in declaration
    // order and those are built from tmp.path().
    testing::TempDir tmp;
    fs::path downloads = tmp.path() / "Descargas";
    fs::path chosen = tmp.path() / "Proyectos";
    fs::path original;
};

TEST_F(MoveDownload, ToANewFileMovesIt) {
    EXPECT_EQ(move_download(original, chosen / "modelo.ifc"), DownloadMove::moved);
    EXPECT_EQ(file_text(chosen / "modelo.ifc"), "ISO-10303-21; nuevo");
    EXPECT_FALSE(fs::exists(original));
    // One entry means that the move left no temporary file beside the result.
    EXPECT_EQ(entries(chosen), 1u);
}

TEST_F(MoveDownload, ReplacesAnExistingFile) {
    // The old content is longer than the new on purpose: writing over it without truncating would
    // leave a tail that the comparison below reveals.
    const auto existing = tmp.write("Proyectos/anterior.ifc", "viejo, y mas largo que el nuevo contenido");
    EXPECT_EQ(move_download(original, existing), DownloadMove::moved);
    EXPECT_EQ(file_text(existing), "ISO-10303-21; nuevo");
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(entries(chosen), 1u);
}

TEST_F(MoveDownload, ItsOwnPathChangesNothing) {
    // Three spellings of one path: identical, with a doubled separator and with a trailing one.
    // Treating the last two as another file could end in copying the download onto itself and then
    // deleting it.
    for (const auto& same :
         {original, fs::path(downloads.native() + "//modelo.ifc"), fs::path(original.native() + "/")}) {
        EXPECT_EQ(move_download(original, same), DownloadMove::unchanged) << same;
        EXPECT_EQ(file_text(original), "ISO-10303-21; nuevo");
        EXPECT_EQ(entries(downloads), 1u);
    }
}

TEST_F(MoveDownload, DestinationUnderAFileFailsAndKeepsTheOriginal) {
    // The destination's parent is a regular file, so nothing can be created under it, not even a
    // temporary copy.
    const auto file = tmp.write("Proyectos/no-es-carpeta", "x");
    EXPECT_EQ(move_download(original, file / "modelo.ifc"), DownloadMove::copy_failed);
    EXPECT_EQ(file_text(original), "ISO-10303-21; nuevo");
    EXPECT_EQ(file_text(file), "x");
}

TEST_F(MoveDownload, DestinationThatIsAFolderFailsAndKeepsBoth) {
    // The folder has a file inside, so the test also shows that a folder with the chosen name is
    // neither replaced nor emptied.
    tmp.write("Proyectos/modelo.ifc/dentro.txt", "dentro");
    EXPECT_EQ(move_download(original, chosen / "modelo.ifc"), DownloadMove::copy_failed);
    EXPECT_EQ(file_text(original), "ISO-10303-21; nuevo");
    EXPECT_EQ(file_text(chosen / "modelo.ifc" / "dentro.txt"), "dentro");
    EXPECT_EQ(entries(chosen), 1u);
}

TEST_F(MoveDownload, ReadOnlyFolderFailsAndKeepsTheOriginalAndTheOldFile) {
    const auto existing = tmp.write("Proyectos/modelo.ifc", "viejo");
    fs::permissions(existing, fs::perms::all);  // the file itself is writable; its folder is not
    // Others may now list and enter the folder but not create or rename anything in it. Writing
    // straight into the old file would still work, as that file is writable, so the failure
    // expected here shows that the move does not fall back to overwriting it in place.
    fs::permissions(chosen, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(move_unprivileged(original, existing), DownloadMove::copy_failed);
    EXPECT_EQ(file_text(original), "ISO-10303-21; nuevo");
    EXPECT_EQ(file_text(existing), "viejo");
    EXPECT_EQ(entries(chosen), 1u);
}

// A write that stops part way (here at the file-size limit) must not have touched the file the
// user already had at the chosen path, nor leave the partial copy behind.
TEST_F(MoveDownload, CopyFailingPartWayKeepsTheOldFile) {
    // 256 KiB against a limit of 64 KiB, so the copy starts well and is stopped after a quarter of
    // the data.
    const std::string big(256 * 1024, 'b');
    const auto large = tmp.write("Descargas/grande.ifc", big);
    fs::permissions(large, fs::perms::all);
    const auto existing = tmp.write("Proyectos/grande.ifc", "viejo");
    fs::permissions(existing, fs::perms::all);
    const auto outcome = move_unprivileged(large, existing, [] {
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the move can handle and report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and the hard limit, in that order, both 65,536 bytes. They count per file
        // written, and reading the large source is not affected.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(outcome, DownloadMove::copy_failed);
    EXPECT_EQ(file_text(large), big);
    EXPECT_EQ(file_text(existing), "viejo");
    // Only the old file remains, so the partial copy was removed.
    EXPECT_EQ(entries(chosen), 1u);
}

TEST_F(MoveDownload, DeleteFailureLeavesBothCopies) {
    // Removing a file needs write permission on its folder, so now the download can be read and
    // copied but not deleted. The outcome has its own value because the user does have the file at
    // the chosen path, in addition to the one left behind.
    fs::permissions(downloads, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(move_unprivileged(original, chosen / "modelo.ifc"), DownloadMove::delete_failed);
    EXPECT_EQ(file_text(original), "ISO-10303-21; nuevo");
    EXPECT_EQ(file_text(chosen / "modelo.ifc"), "ISO-10303-21; nuevo");
    EXPECT_EQ(entries(chosen), 1u);
}

// Each test gets an empty folder of its own, so the names taken are exactly those it creates.
class FreeDownloadPath : public ::testing::Test {
protected:
    testing::TempDir tmp;
};

TEST_F(FreeDownloadPath, TakesTheFirstNameNothingHas) {
    EXPECT_EQ(free_download_path(tmp.path(), "prueba.ifc"), tmp.path() / "prueba.ifc");
    tmp.write("prueba.ifc", "existente");
    EXPECT_EQ(free_download_path(tmp.path(), "prueba.ifc"), tmp.path() / "prueba (1).ifc");
    tmp.write("prueba (1).ifc", "otro");
    // Leaves a gap: with the plain name, 1 and 3 taken, the answer must be 2. The search tries the
    // numbers in order and does not continue from the highest one.
    tmp.write("prueba (3).ifc", "otro");
    EXPECT_EQ(free_download_path(tmp.path(), "prueba.ifc"), tmp.path() / "prueba (2).ifc");
    // Folders and links, even dangling ones, hold a name as well as files do.
    fs::create_directory(tmp.path() / "modelo.ifc");
    // The link's target does not exist, so a check that follows links, as fs::exists does, would
    // call this name free. The link itself has to be looked at, which leaves 2 as the first free
    // number.
    fs::create_symlink(tmp.path() / "no-existe", tmp.path() / "modelo (1).ifc");
    EXPECT_EQ(free_download_path(tmp.path(), "modelo.ifc"), tmp.path() / "modelo (2).ifc");
}

TEST_F(FreeDownloadPath, WithoutAFolderGivesNothing) {
    // Covers both ways of lacking a folder: a path that is a regular file and one that does not
    // exist. Each gives no path at all, so the caller cannot take a name that could never be
    // created.
    tmp.write("archivo", "no es una carpeta");
    EXPECT_EQ(free_download_path(tmp.path() / "archivo", "prueba.ifc"), std::nullopt);
    EXPECT_EQ(free_download_path(tmp.path() / "no-existe", "prueba.ifc"), std::nullopt);
}

}  // namespace
}  // namespace shell
