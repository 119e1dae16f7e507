#pragma once
// Two-sided result of repository and use-case operations: a failure text or a value.

#include <QtCore/QString>

#include <utility>
#include <variant>

struct Failure {
    QString message;
};

template <typename T>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<1>, std::move(value)); }
    static Result failure(QString message) { return Result(std::in_place_index<0>, Failure{std::move(message)}); }

    bool isSuccess() const { return m_data.index() == 1; }
    bool isFailure() const { return m_data.index() == 0; }

    const T& value() const { return std::get<1>(m_data); }
    T& value() { return std::get<1>(m_data); }
    const QString& error() const { return std::get<0>(m_data).message; }

    // Calls onFailure(error) or onSuccess(value); both must return the same type.
    template <typename OnFailure, typename OnSuccess>
    auto fold(OnFailure&& onFailure, OnSuccess&& onSuccess) const
    {
        if (isSuccess())
            return std::forward<OnSuccess>(onSuccess)(value());
        return std::forward<OnFailure>(onFailure)(error());
    }

    // Transforms the value, keeping a failure as it is.
    template <typename F>
    auto map(F&& f) const -> Result<std::invoke_result_t<F, const T&>>
    {
        using U = std::invoke_result_t<F, const T&>;
        if (isSuccess())
            return Result<U>::success(std::forward<F>(f)(value()));
        return Result<U>::failure(error());
    }

private:
    template <std::size_t I, typename... A>
    explicit Result(std::in_place_index_t<I> tag, A&&... args) : m_data(tag, std::forward<A>(args)...) {}

    std::variant<Failure, T> m_data;
};

// For operations that succeed with nothing to return.
struct Unit {
    bool operator==(const Unit&) const = default;
};
using VoidResult = Result<Unit>;
