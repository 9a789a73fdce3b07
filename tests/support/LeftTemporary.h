#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

// A temporary as a save killed long ago leaves it: written, then untouched for an hour (a recent one may be another
// process's save in flight, which nobody may remove).
inline void WriteLeftTemporary(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}
