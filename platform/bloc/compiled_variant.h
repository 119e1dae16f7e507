#pragma once
// A std::variant of many types whose copy, move and destruction are compiled in one file.
//
// libstdc++ builds a variant's copy and move constructors from a chain of functions per
// alternative, so their number grows with the square of the alternatives' count; a variant of fifty
// types is thousands of functions, and every file that copies one compiled them all again. The type
// declared here is the variant itself (std::visit, std::get_if, holds_alternative and index() take
// it as they are), with those members declared here and defined once by MORVEX_DEFINE_VARIANT.

#include <variant>

#define MORVEX_DECLARE_VARIANT(Name, ...)                                                        \
    struct Name : std::variant<__VA_ARGS__> {                                                    \
        using Base = std::variant<__VA_ARGS__>;                                                  \
        using Base::Base;                                                                        \
        using Base::operator=;                                                                   \
        Name();                                                                                  \
        Name(const Name& other);                                                                 \
        Name(Name&& other) noexcept;                                                             \
        Name& operator=(const Name& other);                                                      \
        Name& operator=(Name&& other) noexcept;                                                  \
        ~Name();                                                                                 \
    }

#define MORVEX_DEFINE_VARIANT(Name)                                                              \
    Name::Name() = default;                                                                      \
    Name::Name(const Name& other) = default;                                                     \
    Name::Name(Name&& other) noexcept = default;                                                 \
    Name& Name::operator=(const Name& other) = default;                                          \
    Name& Name::operator=(Name&& other) noexcept = default;                                      \
    Name::~Name() = default
