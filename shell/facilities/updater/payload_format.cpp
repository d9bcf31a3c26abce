#include "payload_format.hpp"

#include <algorithm>
#include <string_view>

namespace shell::facilities::updater {
namespace {

bool starts_with(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::string_view as_text(std::span<const std::uint8_t> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// A self-extracting archive is a shell script whose header, written by the archiver, names it
// and records the sizes of the payload appended after the script.
bool is_makeself(std::span<const std::uint8_t> data) {
    const auto head = as_text(data.first(std::min<std::size_t>(data.size(), 4096)));
    if (head.substr(0, 10) != "#!/bin/sh\n") return false;
    return head.find("\n# This script was generated using Makeself ") != std::string_view::npos &&
           head.find("\nfilesizes=\"") != std::string_view::npos;
}

}  // namespace

PayloadFormat recognise_payload(std::span<const std::uint8_t> payload) {
    if (starts_with(payload, {'P', 'K', 0x03, 0x04}) || starts_with(payload, {'P', 'K', 0x05, 0x06}) ||
        starts_with(payload, {'P', 'K', 0x07, 0x08}))
        return PayloadFormat::Zip;
    if (starts_with(payload, {'M', 'Z'})) return PayloadFormat::WindowsExecutable;
    if (starts_with(payload, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return PayloadFormat::MsiDatabase;
    if (is_makeself(payload)) return PayloadFormat::MakeselfArchive;
    return PayloadFormat::Unknown;
}

}  // namespace shell::facilities::updater
