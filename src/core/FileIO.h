#pragma once
// Whole-file reads and safe whole-file writes.
#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// A piece of a file to write, in place (no copy is made).
struct ByteSpan {
    const std::uint8_t* data;
    std::size_t size;
};

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target only once complete, so a failed write never destroys an
// existing file. New files get the usual 0666 & ~umask permissions.
// Throws Error naming the file.
void WriteFileAtomic(const std::string& path, const std::vector<ByteSpan>& parts);
inline void WriteFileAtomic(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    WriteFileAtomic(path, std::vector<ByteSpan>{{data, size}});
}
inline void WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomic(path, bytes.data(), bytes.size());
}

// Reads a whole file; throws Error naming the file.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);
// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);

} // namespace ekx
