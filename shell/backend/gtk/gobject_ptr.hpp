/*
 * Ties GLib's manual release calls to C++ scope, so that an early return or an erased container
 * element frees what it held. The unique_ptr aliases cover plain allocations with a single owner,
 * GErrorOut covers errors that a call fills in, and GObjectPtr shares objects through their own
 * reference count. SignalConnection holds no reference to its instance: a weak pointer tells it
 * whether there is still something to disconnect from.
 */
#pragma once
// Owners for GLib/GObject handles. A GObjectPtr names how it took its pointer: adopt a reference
// the caller was given, add one of its own, or sink a floating one (GTK 3 widgets start floating).
#include <glib-object.h>

#include <memory>
#include <utility>

namespace shell::gtk {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr add_ref(T* object) {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }
    // A floating reference is taken over as it is; on an object that is already sunk this adds a
    // reference, so the release in the destructor balances either way.
    static GObjectPtr sink(T* object) {
        if (object) g_object_ref_sink(object);
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    // Taking the argument by value serves copy and move alike: after the swap the parameter holds
    // the old object and releases it, and self-assignment needs no test.
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_) g_object_unref(object_);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GStrvDeleter {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// For GError** out-parameters: `call(..., error.out())`, then test `error`.
class GErrorOut {
public:
    GErrorOut() = default;
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    ~GErrorOut() {
        if (error_) g_error_free(error_);
    }
    // GLib expects the error to be null when a call starts and nothing here clears it, so use a
    // fresh GErrorOut after a failure.
    GError** out() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    const char* message() const { return error_ ? error_->message : ""; }

private:
    GError* error_ = nullptr;
};

// A signal connection that disconnects when it goes out of scope, unless the instance is gone.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
    // GLib stores the address of the `instance_` member itself, so a move must unregister the old
    // address and register the new one. Otherwise GLib would later write null into the moved-from
    // place.
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            reset();
            if (other.instance_) {
                g_object_remove_weak_pointer(G_OBJECT(other.instance_), &other.instance_);
                instance_ = std::exchange(other.instance_, nullptr);
                id_ = std::exchange(other.id_, 0);
                g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
            }
        }
        return *this;
    }
    ~SignalConnection() { reset(); }

    // `instance_` is already null if the object died first, and it is nulled here, so a second
    // call does nothing.
    void reset() {
        if (instance_) {
            g_signal_handler_disconnect(instance_, id_);
            g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
            instance_ = nullptr;
        }
    }

private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

}  // namespace shell::gtk
