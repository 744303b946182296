#pragma once

// Whole-file reading, atomic replacement, removal, folder creation and safe file names.
// Plain functions over the C++ standard library and the system's file calls (files_posix.cpp,
// files_win.cpp); safe from any thread (two threads replacing the same file both succeed, the
// last rename wins). A path held as UTF-8 text becomes a path through PathFromUtf8.
// Files are opened so that another program (a virus scanner, a backup tool, a search indexer)
// may read, replace or remove them meanwhile, and such a program's own open of a file delays a
// replacement or a removal by at most about two seconds before it fails (file_calls.h).

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The file's bytes, or nullopt when it cannot be opened or read (a missing file included).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's contents by the bytes: they are written to a temporary file in the same
// folder, flushed to disk and renamed over the file, so a reader sees the old or the new
// contents and never a part. On failure the file is unchanged, no temporary file is left
// behind, the result is false and *error (when given) says why.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::string* error = nullptr);

// Writes the file whole: like ReplaceFileAtomically (a reader never sees a part, a failure leaves
// the old file), but without waiting for the disk. For the many picture files of a job, where
// the wait would cost more than the download and the package itself is written durably.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes,
                    std::string* error = nullptr);

// Removes the file. True when it is gone, also when it was never there; otherwise false and
// *error (when given) says why.
bool RemoveFile(const std::filesystem::path& path, std::string* error = nullptr);

// Creates the folder when it does not exist; its parent must exist (one level only). True when
// the folder exists afterwards.
bool MakeFolder(const std::filesystem::path& path, std::string* error = nullptr);

// Creates the folder and every missing folder above it, from the top down (a fresh user's
// configuration folder, say). True when the folder exists afterwards; otherwise *error (when
// given) names the first folder that could not be made and why.
bool MakeFolderAndParents(const std::filesystem::path& path, std::string* error = nullptr);

// Flushes the stream and puts the file's data on the disk, not only in the system's cache (what
// survives a power loss). False, with *error (when given) saying why, when either fails.
bool SyncFileData(std::FILE* file, std::string* error = nullptr);

// Opens the file as a C stream with fopen's mode ("ab", say; give "b": Windows would otherwise
// translate line ends). nullptr, with *error (when given) saying why, when it cannot be opened.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode,
                    std::string* error = nullptr);

// The existing file's path in the form a C library's own fopen takes (libxlsxwriter's, say): the
// path as it is on Linux; on Windows, where such a library reads the path in the ANSI code page,
// its text in that code page, or else its short name. nullopt when neither names the file.
std::optional<std::string> PathForCLibraries(const std::filesystem::path& path);

// Whether two paths name the same file, existing or not: the same file on the disk (a hard link
// or another spelling included), or, where a file is missing, the same absolute path once "."
// and ".." are resolved.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

// A file or folder name made from outside text (an item title, say): path separators, control
// characters and the characters Windows forbids in names (<>:"/\|?*) are dropped, as are
// trailing dots and spaces and the names "." and ".."; the result is cut to at most max_bytes
// bytes on a UTF-8 character boundary. May return an empty text.
std::string SafeFileName(std::string_view text, size_t max_bytes = 120);

}  // namespace corvane
