// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/browser_policy.h"

#include <cstring>
#include <string>

namespace zelvor::web {
namespace {

struct ParsedUri {
  std::string scheme;  // lower case
  std::string host;    // without the brackets of an IPv6 literal
};

bool parse(const char* uri, ParsedUri* out) {
  if (!uri || !*uri) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  out->scheme = scheme ? scheme : "";
  out->host = host ? host : "";
  g_uri_unref(parsed);
  return true;
}

bool sameHost(const std::string& a, const char* b) {
  return b && *b && !a.empty() && g_ascii_strcasecmp(a.c_str(), b) == 0;
}

bool isLoopback(const std::string& host) {
  return sameHost(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

}  // namespace

std::string hostOfUri(const char* uri) {
  ParsedUri u;
  return parse(uri, &u) ? u.host : "";
}

bool navigationAllowed(const char* uri) {
  ParsedUri u;
  if (!parse(uri, &u) || u.host.empty()) return false;
  if (u.scheme == "https") return true;
  // Plain http only for a server on this machine (a local key service, the sandbox).
  return u.scheme == "http" && isLoopback(u.host);
}

bool permissionAllowed(ZelvorBrowserPermission permission, const char* pageUri, const char* mediaHost) {
  // Identity checks may film an identity document: camera and microphone for the key
  // service's own secure pages, nothing else for anyone.
  if (permission != ZELVOR_BROWSER_PERMISSION_CAMERA && permission != ZELVOR_BROWSER_PERMISSION_MICROPHONE)
    return false;
  ParsedUri u;
  if (!parse(pageUri, &u)) return false;
  return u.scheme == "https" && sameHost(u.host, mediaHost);
}

bool certificateTrusted(GTlsCertificate* certificate, const char* host, const char* caFile) {
  if (!certificate || !host || !*host || !caFile || !*caFile) return false;
  GError* error = nullptr;
  GTlsDatabase* database = g_tls_file_database_new(caFile, &error);
  if (!database) {
    g_clear_error(&error);
    return false;
  }
  GSocketConnectable* identity = g_network_address_new(host, 443);
  const GTlsCertificateFlags flags =
      g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
                                  nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
  const bool trusted = !error && flags == 0;
  g_clear_error(&error);
  g_object_unref(identity);
  g_object_unref(database);
  return trusted;
}

}  // namespace zelvor::web
