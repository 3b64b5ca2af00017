#include "core/asset_bundle.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace nurvel {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string AssetBundle::readText(const std::string& key) const {
  const std::vector<std::uint8_t> bytes = readBytes(key);
  std::string text(bytes.begin(), bytes.end());
  if (!isValidUtf8(text)) throw AssetError("Asset \"" + key + "\" is not valid UTF-8 text");
  return text;
}

std::optional<std::filesystem::path> AssetBundle::filePathOf(const std::string&) const { return std::nullopt; }

DirectoryAssetBundle::DirectoryAssetBundle(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path DirectoryAssetBundle::pathOf(const std::string& key) const {
  const std::filesystem::path relative(key);
  if (key.empty() || relative.is_absolute()) throw AssetError("Invalid asset name \"" + key + "\"");
  for (const auto& part : relative) {
    if (part == "..") throw AssetError("Invalid asset name \"" + key + "\"");
  }
  return root_ / relative;
}

std::vector<std::uint8_t> DirectoryAssetBundle::readBytes(const std::string& key) const {
  const std::filesystem::path path = pathOf(key);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw AssetError("Asset \"" + key + "\" not found (looked for " + path.string() + ")");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError("Cannot read asset \"" + key + "\": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
  }
  if (!in) throw AssetError("Cannot read asset \"" + key + "\": " + std::strerror(errno));
  return bytes;
}

std::string DirectoryAssetBundle::readText(const std::string& key) const { return AssetBundle::readText(key); }

std::optional<std::filesystem::path> DirectoryAssetBundle::filePathOf(const std::string& key) const {
  std::filesystem::path path = pathOf(key);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw AssetError("Asset \"" + key + "\" not found (looked for " + path.string() + ")");
  }
  return path;
}

}  // namespace nurvel
