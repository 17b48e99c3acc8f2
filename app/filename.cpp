#include "filename.h"

#include <filesystem>
#include <system_error>

namespace {

// Codes 1 to 32 end a word; a NUL cannot be part of a path, so it ends the text.
bool IsSeparator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

bool NamesExistingFile(const std::string& text) {
  if (text.empty()) return false;
  std::error_code ec;
  const auto status = std::filesystem::status(text, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

std::string FirstWord(const std::string& text) {
  const std::size_t n = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  std::size_t i = 0;
  for (;;) {
    while (i < n && IsSeparator(text[i])) ++i;
    if (i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
      i += 2;
      continue;
    }
    break;
  }
  std::string word;
  while (i < n && !IsSeparator(text[i])) {
    if (text[i] == '"') {
      ++i;
      while (i < n && text[i] != '"') word += text[i++];
      if (i < n) ++i;  // the closing quote; an unclosed group took the rest
    } else {
      word += text[i++];
    }
  }
  return word;
}

std::string FileNameFromText(const std::string& text) {
  return NamesExistingFile(text) ? text : FirstWord(text);
}

std::string TextForChosenPath(const std::string& path) {
  if (path.find(' ') != std::string::npos && (path.empty() || path.front() != '"'))
    return '"' + path + '"';
  return path;
}
