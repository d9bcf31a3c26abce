/*
 * Keeps the unfinished end of one read so that the next read can complete the line.
 */
#include "child_process/line_splitter.hpp"

namespace shell::child_process {

std::vector<std::string> LineSplitter::push(std::string_view bytes) {
    buffer_.append(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::string_view rest(buffer_.data() + start, buffer_.size() - start);
        std::size_t end = rest.find('\n');
        // With "a\r\nb\rc" this yields "a\r\n", then "b\r", and "c" stays buffered; "a\rb\n" is a
        // single line.
        if (end == std::string_view::npos) end = rest.find('\r');
        if (end == std::string_view::npos) break;
        lines.emplace_back(rest.substr(0, end + 1));
        start += end + 1;
    }
    buffer_.erase(0, start);
    return lines;
}

std::vector<std::string> LineSplitter::finish() {
    std::vector<std::string> lines;
    if (!buffer_.empty()) lines.push_back(std::move(buffer_));
    buffer_.clear();
    return lines;
}

}  // namespace shell::child_process
