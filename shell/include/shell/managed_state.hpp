#pragma once
// Values the application manages for its handlers, one per type. Registration happens while the
// application is assembled; afterwards the registry is only read.
#include <any>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace shell {

class StateRegistry {
public:
    // Registering a second value of the same type is a programming error: the process stops.
    template <typename T>
    void manage(std::shared_ptr<T> value) {
        insert(std::type_index(typeid(T)), typeid(T).name(), std::shared_ptr<void>(std::move(value)));
    }

    // Nothing when no value of this type was registered.
    template <typename T>
    std::shared_ptr<T> try_get() const {
        return std::static_pointer_cast<T>(find(std::type_index(typeid(T))));
    }

    // Asking for a type that was never registered is a programming error: the process stops.
    template <typename T>
    T& get() const {
        auto value = try_get<T>();
        if (!value) missing(typeid(T).name());
        return *value;
    }

private:
    void insert(std::type_index key, const char* type_name, std::shared_ptr<void> value);
    std::shared_ptr<void> find(std::type_index key) const;
    [[noreturn]] static void missing(const char* type_name);

    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace shell
