// libFuzzer target for the data file reader: any bytes must scan without a crash or an
// allocation beyond the input, stop inside the input, and every accepted text, bool or
// absent value must encode back to the very frame it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "utils/kvstore/kv_format.h"

using namespace zelvor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kvformat::ByteView input(data, size);
  for (uint32_t start : {0u, 0x9E3779B9u}) {
    const auto result = kvformat::scan(input, start, nullptr);
    if (result.goodEnd > size) std::abort();
    size_t expectedOffset = 0;
    for (const auto& f : result.frames) {
      if (f.offset != expectedOffset || f.length < kvformat::kMinFrameLength) std::abort();
      expectedOffset += f.length;
      if (f.status != kvformat::ValueStatus::Ok) continue;
      const auto kind = f.value.kind();
      if (kind != Value::Kind::Null && kind != Value::Kind::Bool && kind != Value::Kind::Text) continue;
      const auto again = kvformat::encodeFrame(f.key, &f.value, start, nullptr);
      if (!again || again->size() != f.length) std::abort();
      for (size_t i = 0; i < f.length; ++i)
        if ((*again)[i] != data[f.offset + i]) std::abort();
    }
    if (expectedOffset != result.goodEnd) std::abort();
  }
  return 0;
}
