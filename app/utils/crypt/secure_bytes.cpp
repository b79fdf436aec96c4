// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/crypt/secure_bytes.h"

#include <openssl/crypto.h>

namespace zelvor {

namespace detail {
// OPENSSL_cleanse overwrites the memory in a way the optimiser may not remove; a null pointer or
// zero length is skipped, so an empty vector with no buffer is a no-op.
void secureWipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n > 0) OPENSSL_cleanse(p, n);
}
}  // namespace detail

SecureBytes::SecureBytes(Bytes&& b) : v_(b.begin(), b.end()) {
  // The whole capacity is wiped, not just the size, because bytes beyond the end may still hold
  // earlier contents of the source.
  detail::secureWipe(b.data(), b.capacity());
  b.clear();
}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
  if (this != &other) {
    clear();
    v_ = other.v_;
  }
  return *this;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    clear();
    v_ = std::move(other.v_);  // our old buffer goes back through the wiping allocator
    other.v_.clear();
  }
  return *this;
}

SecureBytes::~SecureBytes() {
  clear();
}

void SecureBytes::resize(size_type n) {
  // Only the tail [n, size) is wiped here; when the vector grows instead, the old buffer is wiped
  // on release by the allocator.
  if (n < v_.size()) detail::secureWipe(v_.data() + n, v_.size() - n);
  v_.resize(n);
}

void SecureBytes::clear() noexcept {
  detail::secureWipe(v_.data(), v_.capacity());
  v_.clear();
}

}  // namespace zelvor
