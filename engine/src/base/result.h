#pragma once
// Failures are values: an operation gives its result or an Error with a plain-English
// sentence for the user and, where Windows (or the C library) refused, its error code.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct Error {
    std::string message;  // a sentence written for the user
    uint32_t code = 0;    // Windows error code or errno; 0 when none applies
};

template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    const Error& error() const { return error_; }

private:
    std::optional<T> value_;
    Error error_;
};

// An operation that gives nothing but success or an Error.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    bool failed_ = false;
    Error error_;
};
