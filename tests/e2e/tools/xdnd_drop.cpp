// Drops files on a window the way a file manager does on X11: it is the drag's source in the
// XDND protocol (version 5), offering the files as text/uri-list, and talks to the target window
// directly with the protocol's client messages, so no pointer has to be moved and no window
// manager has to be running.
//
//   xdnd-drop WINDOW X Y FILE...
//
// WINDOW is the target top-level window's id (decimal or 0x hex); X and Y are the drop point in
// root-window coordinates. Exits 0 once the target reports the drop finished and accepted, 1 when
// it refused the drop, 2 on a usage or protocol failure (with a line on standard error).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);
constexpr long kMaxVersion = 5;
// Positions sent on the way to the drop point, four pixels apart.
constexpr int kSteps = 8;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

struct Atoms {
    Atom aware, enter, position, status, drop, finished, selection, action_copy, uri_list, targets;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          action_copy(XInternAtom(d, "XdndActionCopy", False)),
          uri_list(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)) {}
};

int fail(const char* message) {
    std::fprintf(stderr, "xdnd-drop: %s\n", message);
    return 2;
}

// The file's address as a URI: every byte outside the unreserved set and '/' percent-encoded.
std::string file_uri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::optional<long> xdnd_version(Display* display, Window window, const Atoms& atoms) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &raw) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (type != XA_ATOM || format != 32 || count != 1) return std::nullopt;
    return static_cast<long>(*reinterpret_cast<const Atom*>(data.get()));
}

// A server timestamp, which the target uses to ask for the selection: the time of a property
// change on our own window.
Time server_time(Display* display, Window window) {
    const Atom stamp = XInternAtom(display, "XDND_DROP_TIMESTAMP", False);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

class Drag {
public:
    Drag(Display* display, Window target, long version, std::string uris)
        : display_(display), atoms_(display), target_(target), version_(version), uris_(std::move(uris)) {
        source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, source_, PropertyChangeMask);
        time_ = server_time(display_, source_);
        XSetSelectionOwner(display_, atoms_.selection, source_, time_);
    }
    ~Drag() { XDestroyWindow(display_, source_); }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;

    int run(int x, int y) {
        send(atoms_.enter,
             {static_cast<long>(source_), version_ << 24, static_cast<long>(atoms_.uri_list), 0, 0});
        // Like a pointer, the drag moves over the target before it is let go, and each position
        // waits for the target's answer: a web view reads what is offered and tells its page
        // before it accepts, so the first answers may refuse.
        const auto deadline = Clock::now() + kPatience;
        bool accepted = false;
        int answered = 0;
        for (int step = 0; answered < kSteps || !accepted; ++step) {
            const int along = std::min(step, kSteps);
            const long px = x - (kSteps - along) * 4, py = y - (kSteps - along) * 4;
            send(atoms_.position, {static_cast<long>(source_), 0, (px << 16) | (py & 0xffff),
                                   static_cast<long>(time_), static_cast<long>(atoms_.action_copy)});
            if (auto status = wait_for(atoms_.status, std::chrono::milliseconds(500))) {
                ++answered;
                accepted = (status->data.l[1] & 1) != 0;
            }
            if (Clock::now() > deadline) break;
        }
        if (!accepted) {
            send(XInternAtom(display_, "XdndLeave", False), {static_cast<long>(source_), 0, 0, 0, 0});
            XFlush(display_);
            std::fputs("xdnd-drop: the target did not accept the files\n", stderr);
            return 1;
        }
        send(atoms_.drop, {static_cast<long>(source_), 0, static_cast<long>(time_), 0, 0});
        auto finished = wait_for(atoms_.finished, kPatience);
        if (!finished) return fail("the target never finished the drop");
        if (version_ >= 5 && (finished->data.l[1] & 1) == 0) {
            std::fputs("xdnd-drop: the target refused the drop\n", stderr);
            return 1;
        }
        return 0;
    }

private:
    void send(Atom type, std::initializer_list<long> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_;
        event.xclient.window = target_;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        int i = 0;
        for (long value : data) event.xclient.data.l[i++] = value;
        XSendEvent(display_, target_, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Serves the target's requests for what is dragged while waiting for one of its messages.
    std::optional<XClientMessageEvent> wait_for(Atom type, Clock::duration patience) {
        const auto deadline = Clock::now() + patience;
        while (true) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
                if (event.type == ClientMessage && event.xclient.message_type == type) return event.xclient;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        const Atom property = request.property != None ? request.property : request.target;
        if (request.target == atoms_.uri_list) {
            XChangeProperty(display_, request.requestor, property, atoms_.uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris_.data()),
                            static_cast<int>(uris_.size()));
            reply.xselection.property = property;
        } else if (request.target == atoms_.targets) {
            const Atom offered[] = {atoms_.targets, atoms_.uri_list};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display* display_;
    Atoms atoms_;
    Window target_;
    long version_;
    std::string uris_;
    Window source_ = None;
    Time time_ = CurrentTime;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return fail("usage: xdnd-drop WINDOW X Y FILE...");
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    std::string uris;
    for (int i = 4; i < argc; ++i) uris += file_uri(argv[i]) + "\r\n";

    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return fail("cannot open the display");
    const Atoms atoms(display.get());
    const auto version = xdnd_version(display.get(), target, atoms);
    if (!version) return fail("the window does not take drops (no XdndAware)");
    Drag drag(display.get(), target, std::min(*version, kMaxVersion), uris);
    return drag.run(x, y);
}
