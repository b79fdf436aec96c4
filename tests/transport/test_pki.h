// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Certificates made for one test run: a CA and server certificates it signs, written as PEM
// files into a folder. Nothing here is trusted outside the test that made it.
#include <filesystem>
#include <string>
#include <vector>

namespace zelvor::test {

struct CertFiles {
  std::string certPath;
  std::string keyPath;
};

class TestCa {
 public:
  // A new CA (P-256 key, self-signed) whose certificate is written to <dir>/<name>-ca.pem.
  TestCa(const std::filesystem::path& dir, const std::string& name);
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& caPath() const { return caPath_; }
  // A server certificate for the given DNS names and IP addresses, signed by this CA.
  CertFiles issueServer(const std::string& fileStem, const std::vector<std::string>& dnsNames,
                        const std::vector<std::string>& ipAddresses);

 private:
  std::filesystem::path dir_;
  std::string caPath_;
  void* key_ = nullptr;   // EVP_PKEY*
  void* cert_ = nullptr;  // X509*
};

}  // namespace zelvor::test
