#pragma once
// Test folders and files: a fresh folder under /tmp that goes again with
// its owner, and a file's whole text.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zt {

// A fresh folder under /tmp (the template's XXXXXX made unique), removed
// with everything in it at the end.
struct TempDir {
  std::string path;
  explicit TempDir(std::string tmpl = "/tmp/zephtron-e2e-XXXXXX") { path = mkdtemp(tmpl.data()); }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Returns a file's bytes (empty when it cannot be read).
inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zt
