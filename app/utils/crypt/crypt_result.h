// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outcome of a cryptographic operation: a value, or the error text that explains the failure.
// Error texts never contain secrets.
#include <optional>
#include <string>
#include <utility>

namespace zelvor {

template <typename T>
class CryptResult {
 public:
  static CryptResult success(T value) {
    CryptResult r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static CryptResult failure(std::string error) {
    CryptResult r;
    r.error_ = std::move(error);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& error() const { return error_; }

 private:
  CryptResult() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace zelvor
