// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/url_params.h"

#include <glib.h>

#include <optional>

#include "utils/log.h"
#include "utils/s_utils.h"
#include "utils/short_code_mask.h"

namespace zelvor {

namespace {

// Links come from outside: a log line shows at most this much of one, control characters
// escaped.
constexpr size_t kLogBytes = 512;

// Masking runs on the whole text before the excerpt is cut to kLogBytes.
std::string forLogLine(std::string_view text) {
  return Log::excerpt(ShortCodeMask::forLog(text), kLogBytes);
}

// The value of a hex digit in either case, else -1, which decodeFormComponent uses to decide
// whether a "%" starts an escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlParams::_removeFromParamsBy(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  return std::string(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string UrlParams::_cleanUriParams(std::string_view text) {
  const std::string trimmed = SUtils::trim(text);
  return _removeFromParamsBy(_removeFromParamsBy(trimmed, "%23/"), "#/");
}

std::string UrlParams::decodeFormComponent(std::string_view component) {
  std::string out;
  out.reserve(component.size());
  for (size_t i = 0; i < component.size(); ++i) {
    const char c = component[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < component.size() && hexValue(component[i + 1]) >= 0 &&
               hexValue(component[i + 2]) >= 0) {
      // "%41" gives 'A', and i skips the two digits; "%4" at the end or "%zz" fails the test above
      // and the "%" is kept as it is.
      out += static_cast<char>(hexValue(component[i + 1]) * 16 + hexValue(component[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  // The check is made on the whole result, so one escape such as "%FF" that yields invalid UTF-8
  // makes the raw component come back, with its other escapes and "+" signs undecoded.
  if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return std::string(component);
  return out;
}

UrlParams UrlParams::fromString(std::string_view text) {
  const std::string trimmed = SUtils::trim(text);
  Log::d(tag, "UrlParams fromUri: " + forLogLine(trimmed));
  const std::string cleaned = _cleanUriParams(trimmed);

  std::optional<std::string> code;
  // Only the first "?" starts the query; a later "?" stays part of a value.
  if (const size_t q = cleaned.find('?'); q != std::string::npos) {
    std::string_view query = std::string_view(cleaned).substr(q + 1);
    for (;;) {
      const size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      const size_t eq = pair.find('=');
      const std::string_view name = pair.substr(0, eq);
      // Names are decoded too, so "%63=AB" also sets the code; each later "c" overwrites the
      // earlier one, and a bare "c" without "=" sets an empty code.
      if (!name.empty() && decodeFormComponent(name) == "c")
        code = eq == std::string_view::npos ? std::string() : decodeFormComponent(pair.substr(eq + 1));
      if (amp == std::string_view::npos) break;
      // A trailing "&" leaves an empty pair whose empty name is skipped, then the loop ends at the
      // next pass.
      query.remove_prefix(amp + 1);
    }
  }

  UrlParams params;
  params.shortCode = code && !code->empty() ? *code : cleaned;
  Log::i(tag, "UrlParams: " + params.forLog());
  return params;
}

std::string UrlParams::forLog() const {
  return "{shortCode: " + forLogLine(shortCode) + "}";
}

}  // namespace zelvor
