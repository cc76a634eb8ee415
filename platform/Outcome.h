#pragma once
// How a step below the window reports a failure: an Outcome holds the step's value, or the errno
// value that stopped it and the path it concerns. The window and the tool turn it into texts
// (SystemErrorText for the system's reason).
#include <QString>

#include <cassert>
#include <optional>
#include <utility>

namespace zumir {

// Why a step failed: the errno value (EINVAL for a name holding a wildcard, EWOULDBLOCK for a
// file another program holds, ...) and the file or folder it concerns (empty when none).
struct Failure {
    int error = 0;
    QString path;

    bool operator==(const Failure&) const = default;
};

// The value of a step, or its failure. Outcome<> is a step without a value.
template <class T = void> class Outcome {
public:
    Outcome(T value) : value_(std::move(value)) {}
    Outcome(Failure failure) : failure_(std::move(failure)) { assert(failure_.error != 0); }

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Only when Ok().
    T& Value() & { return *value_; }
    const T& Value() const& { return *value_; }
    T&& Value() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // Only when not Ok().
    const Failure& Fault() const { return failure_; }
    // The errno value; 0 when Ok().
    int Error() const { return failure_.error; }

private:
    std::optional<T> value_;
    Failure failure_;
};

template <> class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : failure_(std::move(failure)) { assert(failure_.error != 0); }

    bool Ok() const { return failure_.error == 0; }
    explicit operator bool() const { return Ok(); }
    const Failure& Fault() const { return failure_; }
    int Error() const { return failure_.error; }

private:
    Failure failure_;
};

} // namespace zumir
