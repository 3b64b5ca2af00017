#pragma once
// Read-only access to the packaged assets ("assets/db/nurvel.sqlite",
// "assets/catalog/nurvel_books_catalog.json", ...). The program, the tests and the tools all go
// through this interface, so they read assets the same way.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurvel {

// Raised when an asset is missing or unreadable; the message names the asset key.
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetBundle {
 public:
  virtual ~AssetBundle() = default;
  // The whole asset as bytes. Throws AssetError when it is missing or cannot be read.
  virtual std::vector<std::uint8_t> readBytes(const std::string& key) const = 0;
  // The whole asset as UTF-8 text. Throws AssetError also when it is not valid UTF-8.
  virtual std::string readText(const std::string& key) const;
  // The file that holds the asset, for readers that stream it instead of holding it in
  // memory; absent when the bundle keeps its assets elsewhere. Throws AssetError when the
  // asset is missing.
  virtual std::optional<std::filesystem::path> filePathOf(const std::string& key) const;
};

// Assets stored as files under a root directory, the key being the relative path. In the
// bundle the root is data/nurvel_assets (which holds "assets/...").
class DirectoryAssetBundle : public AssetBundle {
 public:
  explicit DirectoryAssetBundle(std::filesystem::path root);

  std::vector<std::uint8_t> readBytes(const std::string& key) const override;
  std::string readText(const std::string& key) const override;
  std::optional<std::filesystem::path> filePathOf(const std::string& key) const override;

  // The file that holds `key` (for consumers that need a path, such as font registration).
  // Throws AssetError for keys that would leave the root (absolute, "..").
  std::filesystem::path pathOf(const std::string& key) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace nurvel
