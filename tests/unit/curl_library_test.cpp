// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl is loaded by the first exchange, not before, and a loaded library serves exchanges.
// Under CTest each test runs in a process of its own, so "not loaded yet" holds at its start;
// when all tests share one process (the sanitizer run), an earlier test may already have made
// the first exchange, and only what follows it is checked.
#include "platform/curl_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/curl_http_client.h"

namespace zelvor {
namespace {

TEST(CurlLibraryTest, LoadedByTheFirstExchangeOnly) {
  if (std::getenv("ZELVOR_ALL_TESTS_IN_ONE_PROCESS") == nullptr) {
    EXPECT_FALSE(CurlLibrary::isLoaded());
  }
  // A refused address: no connection is made, but the exchange needs libcurl's URL parser.
  const HttpResult refused = CurlHttpClient::perform("ftp://127.0.0.1/x", std::nullopt, {}, {});
  EXPECT_TRUE(CurlLibrary::isLoaded());
  EXPECT_EQ(refused.failure, HttpFailure::InvalidRequest);
  EXPECT_EQ(refused.statusText, "unsupported URL scheme 'ftp'");
  const CurlLibrary* curl = CurlLibrary::get();
  ASSERT_NE(curl, nullptr);
  EXPECT_TRUE(CurlLibrary::loadError().empty());
  EXPECT_EQ(CurlLibrary::get(), curl);  // loaded once
}

}  // namespace
}  // namespace zelvor
