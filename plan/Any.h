// A value of one of three types (int, const char*, std::string) that knows its own type.
//
// The desktop-show row is built as (column, Any) pairs and bound by the type each value
// holds. Reading a value as another type raises AnyCastError. Copies share the held value,
// which is never changed after construction. Not thread-safe beyond that sharing.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <type_traits>

namespace util {

// bad_cast with a readable text: "can not cast <stored> to <requested>".
class AnyCastError : public std::bad_cast {
public:
    explicit AnyCastError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

template <typename T>
inline constexpr bool IsAnyType =
    std::is_same_v<T, int> || std::is_same_v<T, const char*> || std::is_same_v<T, std::string>;

template <typename T>
constexpr const char* AnyTypeName() {
    if constexpr (std::is_same_v<T, int>) return "int";
    else if constexpr (std::is_same_v<T, const char*>) return "const char*";
    else return "std::string";
}

class Any {
public:
    struct Base {
        virtual ~Base() = default;
        virtual const std::type_info& type() const = 0;
        virtual const char* typeName() const = 0;
    };

    template <typename T>
    struct Derived final : Base {
        static_assert(IsAnyType<T>, "util::Any holds int, const char* or std::string only");
        explicit Derived(T v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        const char* typeName() const override { return AnyTypeName<T>(); }
        T value;
    };

    // An empty holder: every read raises, and binders treat it as an unknown type.
    Any() = default;
    Any(int value) : holder_(std::make_shared<Derived<int>>(value)) {}
    // The text must outlive every copy of the holder (fixed texts only).
    Any(const char* value) : holder_(std::make_shared<Derived<const char*>>(value)) {}
    Any(std::string value) : holder_(std::make_shared<Derived<std::string>>(std::move(value))) {}

    bool HasValue() const { return holder_ != nullptr; }

    template <typename T>
    bool Is() const {
        return holder_ && holder_->type() == typeid(T);
    }

    template <typename T>
    const T& As() const {
        static_assert(IsAnyType<T>, "util::Any holds int, const char* or std::string only");
        if (!Is<T>())
            throw AnyCastError(std::string("can not cast ") + (holder_ ? holder_->typeName() : "nothing") + " to " +
                               AnyTypeName<T>());
        return static_cast<const Derived<T>&>(*holder_).value;
    }

private:
    std::shared_ptr<const Base> holder_;
};

}  // namespace util
