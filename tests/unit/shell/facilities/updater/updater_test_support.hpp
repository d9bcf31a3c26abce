#pragma once
// Fixtures for the updater tests: real tools (minisign, openssl, makeself) run in a scratch
// directory, and a small writer for ZIP archives whose entry names the test chooses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "../../temp_dir.hpp"
#include "file_text.hpp"

namespace shell::testing::updater {

using test_support::file_text;

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Runs a shell command; the fixture is unusable when it fails.
inline void run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    if (status != 0) throw std::runtime_error("command failed: " + command);
}

inline std::string shell_quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline std::string base64(std::string_view data) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(data[i]) << 16 |
                           static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(n >> shift) & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned n = static_cast<unsigned char>(data[i]) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned n = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1])
                                                                           << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// A minisign key pair made by the minisign tool, and signatures made with it.
class MinisignKey {
public:
    MinisignKey(const TempDir& dir, const std::string& name) : dir_(dir.path()), name_(name) {
        run("minisign -G -W -p " + shell_quote(public_file()) + " -s " + shell_quote(secret_file()));
    }
    std::filesystem::path public_file() const { return dir_ / (name_ + ".pub"); }
    std::filesystem::path secret_file() const { return dir_ / (name_ + ".key"); }
    // The updater setting: Base64 of the public key file.
    std::string pubkey_setting() const { return base64(file_text(public_file())); }

    // The text of the .minisig file for `data`.
    std::string sign(std::string_view data, bool legacy = false,
                     const std::string& trusted_comment = "timestamp:1700000000\tfile:installer") const {
        static int counter = 0;
        const auto file = dir_ / (name_ + "-data-" + std::to_string(++counter));
        std::ofstream(file, std::ios::binary) << data;
        const auto sig = file.string() + ".minisig";
        run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + shell_quote(secret_file()) + " -m " +
            shell_quote(file) + " -x '" + sig + "' -t '" + trusted_comment + "'");
        return file_text(sig);
    }

private:
    std::filesystem::path dir_;
    std::string name_;
};

// The trusted comment the release script writes, naming the file and version a signature is for.
inline std::string release_comment(const std::string& file, const std::string& version) {
    return "timestamp:1765700000\tfile:" + file + "\tversion:" + version;
}

inline std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Raw deflate, as ZIP entries of method 8 hold it.
inline std::string deflate_raw(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// A ZIP archive of stored (or deflated) entries, written byte by byte so that any entry name can
// be used.
inline std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                            bool deflated = false) {
    std::string out;
    std::string central;
    const auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&u16](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (const auto& [name, content] : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto crc = crc32(content);
        const auto size = static_cast<std::uint32_t>(content.size());
        const std::string stored = deflated ? deflate_raw(content) : content;
        const auto stored_size = static_cast<std::uint32_t>(stored.size());
        const unsigned method = deflated ? 8 : 0;
        const auto name_length = static_cast<unsigned>(name.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, method), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, stored_size), u32(out, size);
        u16(out, name_length), u16(out, 0);
        out += name;
        out += stored;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 20), u16(central, 0), u16(central, method), u16(central, 0),
            u16(central, 0x21);
        u32(central, crc), u32(central, stored_size), u32(central, size);
        u16(central, name_length), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += name;
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0);
    u16(out, static_cast<unsigned>(entries.size())), u16(out, static_cast<unsigned>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size())), u32(out, central_offset);
    u16(out, 0);
    return out;
}

// A self-extracting installer made by makeself whose install script writes its arguments,
// one per line, to the file named by $UPDATER_TEST_OUT.
inline std::filesystem::path make_makeself_installer(const TempDir& dir, const std::string& name) {
    const auto source = dir.path() / (name + "-src");
    std::filesystem::create_directories(source);
    std::ofstream(source / "install.sh")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$UPDATER_TEST_OUT.tmp\"\n"
           "mv \"$UPDATER_TEST_OUT.tmp\" \"$UPDATER_TEST_OUT\"\n";
    std::filesystem::permissions(source / "install.sh", std::filesystem::perms::owner_all);
    const auto out = dir.path() / (name + ".run");
    run("makeself --nox11 --quiet --noprogress --nomd5 --nocrc " + shell_quote(source) + " " +
        shell_quote(out) + " 'Instalador de prueba' ./install.sh");
    return out;
}

// The same installer for every test of a test program: making one takes about a second.
inline const std::string& shared_makeself_installer() {
    static const TempDir dir;
    static const std::string installer = file_text(make_makeself_installer(dir, "shared"));
    return installer;
}

}  // namespace shell::testing::updater
