/*
 * Reads packaged assets as bytes or as checked UTF-8 text. The base readText takes its bytes from
 * the virtual readBytes and rejects text that is not valid UTF-8, and the base filePathOf offers
 * no file. DirectoryAssetBundle turns each key into a path under its root, refusing keys that
 * could leave it, and reads the whole file in one go.
 */
#include "core/asset_bundle.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/utf8.h"

namespace nurvel {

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
  // Keys that are empty, absolute or hold any ".." component throw, so "assets/../../x" fails on
  // its first "..".
  if (key.empty() || relative.is_absolute()) throw AssetError("Invalid asset name \"" + key + "\"");
  for (const auto& part : relative) {
    if (part == "..") throw AssetError("Invalid asset name \"" + key + "\"");
  }
  return root_ / relative;
}

std::vector<std::uint8_t> DirectoryAssetBundle::readBytes(const std::string& key) const {
  const std::filesystem::path path = pathOf(key);
  std::error_code ec;
  // The error_code form makes a failed status lookup count as not found instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw AssetError("Asset \"" + key + "\" not found (looked for " + path.string() + ")");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AssetError("Cannot read asset \"" + key + "\": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  // An empty file skips the read and yields an empty vector; the check below still throws on a
  // failed seek or a short read.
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
