#pragma once
// The HTTP library's server, for the headers that only pass it on: its own header is large.

namespace httplib {
class Server;
}
