#pragma once
// The owner of an object a C library hands out: a unique_ptr that gives it back through the
// library's own release function, so that no owner needs a deleter type of its own.
#include <memory>

namespace shell {

template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* object) const {
        Release(object);
    }
};

// CHandle<zip_t, zip_discard> discards the archive when it goes out of scope.
template <class T, auto Release>
using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace shell
