#pragma once
// Cuts a child's output into lines as it arrives. A line ends at the first line feed of the
// buffered data or, when the buffer holds none, at its first carriage return; the terminator
// stays part of the line. A CR LF pair that arrives in one read is therefore one line, while a
// CR whose LF has not arrived yet ends a line on its own.
#include <string>
#include <string_view>
#include <vector>

namespace shell::child_process {

class LineSplitter {
public:
    // Adds the bytes of one read; returns the lines completed by them, in order.
    std::vector<std::string> push(std::string_view bytes);
    // At end of stream: the unterminated rest, if there is any.
    std::vector<std::string> finish();

private:
    std::string buffer_;
};

}  // namespace shell::child_process
