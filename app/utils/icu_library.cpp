// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils/icu_library.h"

#include <dlfcn.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <atomic>
#include <mutex>

#include "utils/log.h"

// ICU's entry points carry its major version (unum_open is unum_open_72): the headers' own
// renaming gives the name to look up.
#define ZELVOR_ICU_STRING2(x) #x
// Two levels make the argument expand before # turns it into text, so a name passes through ICU's
// versioned renaming macros first; a single level would quote the name as written.
#define ZELVOR_ICU_STRING(x) ZELVOR_ICU_STRING2(x)
#define ZELVOR_ICU_SYMBOL(name) ZELVOR_ICU_STRING(name)

namespace zelvor {
namespace {

// Each pointer is typed by decltype of the header's declaration, so it matches the signature the
// code is compiled against.
struct Functions {
  decltype(&::unum_open) numberOpen;
  decltype(&::unum_setAttribute) numberSetAttribute;
  decltype(&::unum_formatDouble) numberFormatDouble;
  decltype(&::unum_close) numberClose;
  decltype(&::udatpg_open) generatorOpen;
  decltype(&::udatpg_getBestPattern) generatorBestPattern;
  decltype(&::udatpg_close) generatorClose;
  decltype(&::udat_open) dateOpen;
  decltype(&::udat_format) dateFormat;
  decltype(&::udat_close) dateClose;
  decltype(&::u_strToUTF8) toUtf8;
  decltype(&::u_errorName) errorName;
};

// loadOnce runs load at most once per process; loaded stays null if loading failed, so a failure
// is not retried, and loadedFlag lets isLoaded answer without starting a load.
std::once_flag loadOnce;
Functions functions{};
const Functions* loaded = nullptr;
std::atomic<bool> loadedFlag{false};

template <typename F>
bool resolve(void* handle, const char* name, F& target) {
  target = reinterpret_cast<F>(dlsym(handle, name));
  // Each missing symbol is logged by name before false is returned.
  if (!target) Log::e(IcuLibrary::tag, std::string("ICU lacks ") + name);
  return target != nullptr;
}

void load() {
  // libicui18n brings libicuuc and the data library with it; both are searched through it.
  const std::string soname = "libicui18n.so." ZELVOR_ICU_STRING(U_ICU_VERSION_MAJOR_NUM);
  // RTLD_NOW resolves everything at load time, so missing dependencies fail here; RTLD_LOCAL keeps
  // ICU's symbols out of the global namespace.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    Log::e(IcuLibrary::tag, "cannot load " + soname + ": " + (why ? why : ""));
    return;
  }
  Functions& f = functions;
  // && stops at the first missing symbol, so only that one is logged; the handle is then closed
  // and loaded stays null.
  const bool ok = resolve(handle, ZELVOR_ICU_SYMBOL(unum_open), f.numberOpen) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(unum_setAttribute), f.numberSetAttribute) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(unum_formatDouble), f.numberFormatDouble) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(unum_close), f.numberClose) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udatpg_open), f.generatorOpen) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udatpg_getBestPattern), f.generatorBestPattern) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udatpg_close), f.generatorClose) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udat_open), f.dateOpen) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udat_format), f.dateFormat) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(udat_close), f.dateClose) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(u_strToUTF8), f.toUtf8) &&
                  resolve(handle, ZELVOR_ICU_SYMBOL(u_errorName), f.errorName);
  if (!ok) {
    dlclose(handle);
    return;
  }
  // On success the handle stays open, since every pointer points into the loaded library.
  loaded = &functions;
  // This release store pairs with the acquire load in isLoaded, so a true result comes after the
  // pointers are in place.
  loadedFlag.store(true, std::memory_order_release);
}

const Functions* icu() {
  // Concurrent first callers wait until load has finished; afterwards every call returns the same
  // pointer or null.
  std::call_once(loadOnce, load);
  return loaded;
}

std::optional<std::string> utf8(const Functions& f, const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // With no buffer the first call only measures: ICU reports U_BUFFER_OVERFLOW_ERROR and sets
  // length, which is not treated as failure here.
  f.toUtf8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  // The string owns its own terminator, so ICU may fill exactly length units; ICU reports that
  // only as a warning, which U_FAILURE does not count.
  std::string out(static_cast<size_t>(length), '\0');
  status = U_ZERO_ERROR;
  f.toUtf8(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// Calls `fill(buffer, capacity, status)` once with a fitting buffer, once more if it was short.
template <typename Fill>
std::optional<std::u16string> filled(const Functions& f, const char* what, Fill fill) {
  // 64 units fits typical numbers and dates; on overflow, length holds the needed size, the buffer
  // grows to length + 1 for a terminator and fill runs once more.
  std::u16string buffer(64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = fill(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    buffer.assign(static_cast<size_t>(length) + 1, u'\0');
    status = U_ZERO_ERROR;
    length = fill(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
  }
  if (U_FAILURE(status)) {
    Log::e(IcuLibrary::tag, std::string(what) + "; error: " + f.errorName(status));
    return std::nullopt;
  }
  // The buffer is larger than the text, so it is trimmed to the length ICU reports.
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

}  // namespace

std::optional<std::string> IcuLibrary::formatDecimal(double number, std::u16string_view pattern,
                                                     const char* locale) {
  const Functions* f = icu();
  if (!f) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // UNUM_PATTERN_DECIMAL applies the given pattern using the locale's symbols; the null argument
  // skips parse-error details.
  UNumberFormat* format = f->numberOpen(UNUM_PATTERN_DECIMAL, pattern.data(),
                                        static_cast<int32_t>(pattern.size()), locale, nullptr, &status);
  if (U_FAILURE(status) || !format) {
    Log::e(tag, std::string("formatDecimal; error: ") + f->errorName(status));
    if (format) f->numberClose(format);
    return std::nullopt;
  }
  // ICU's default is half-even; half-up rounds ties away from zero, so 0.125 with two decimals
  // gives 0.13 rather than 0.12.
  f->numberSetAttribute(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
  auto text = filled(*f, "formatDecimal", [&](UChar* buffer, int32_t capacity, UErrorCode* s) {
    return f->numberFormatDouble(format, number, buffer, capacity, nullptr, s);
  });
  // The formatter is closed whether or not formatting succeeded, before the UTF-16 text is
  // converted.
  f->numberClose(format);
  if (!text) return std::nullopt;
  return utf8(*f, *text);
}

std::optional<std::string> IcuLibrary::formatSkeleton(double epochMillis, std::u16string_view skeleton,
                                                      const char* locale) {
  const Functions* f = icu();
  if (!f) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The generator turns a skeleton into the locale's preferred pattern; e.g. "yMMMd" in English
  // gives "MMM d, y".
  UDateTimePatternGenerator* generator = f->generatorOpen(locale, &status);
  if (U_FAILURE(status) || !generator) {
    Log::e(tag, std::string("formatSkeleton; error: ") + f->errorName(status));
    if (generator) f->generatorClose(generator);
    return std::nullopt;
  }
  auto pattern = filled(*f, "formatSkeleton", [&](UChar* buffer, int32_t capacity, UErrorCode* s) {
    return f->generatorBestPattern(generator, skeleton.data(), static_cast<int32_t>(skeleton.size()), buffer,
                                   capacity, s);
  });
  f->generatorClose(generator);
  if (!pattern) return std::nullopt;
  // The formatter's zone is fixed to UTC, so epochMillis is shown as UTC wall-clock time, whatever
  // the process zone is.
  static const std::u16string utc = u"UTC";
  UDateFormat* format =
      f->dateOpen(UDAT_PATTERN, UDAT_PATTERN, locale, utc.data(), static_cast<int32_t>(utc.size()),
                  pattern->data(), static_cast<int32_t>(pattern->size()), &status);
  if (U_FAILURE(status) || !format) {
    Log::e(tag, std::string("formatSkeleton; error: ") + f->errorName(status));
    if (format) f->dateClose(format);
    return std::nullopt;
  }
  auto text = filled(*f, "formatSkeleton", [&](UChar* buffer, int32_t capacity, UErrorCode* s) {
    return f->dateFormat(format, epochMillis, buffer, capacity, nullptr, s);
  });
  // Both ICU objects are closed on every path that opened them, including failures.
  f->dateClose(format);
  if (!text) return std::nullopt;
  return utf8(*f, *text);
}

// It never starts a load, so it stays false until a format call has loaded ICU successfully.
bool IcuLibrary::isLoaded() {
  return loadedFlag.load(std::memory_order_acquire);
}

}  // namespace zelvor
