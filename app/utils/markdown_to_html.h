// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Markdown (CommonMark) to HTML. Raw HTML in the text passes through unchanged, so the result
// must only ever be shown by a renderer that runs no script and loads nothing by itself
// (MarkdownView does exactly that).
#include <string>

namespace zelvor {

std::string markdownToHtml(const std::string& text);

}  // namespace zelvor
